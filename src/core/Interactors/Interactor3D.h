#pragma once

#include <memory>
#include <vector>

#include "PointerDefinitions.h"
#include "basics/utilities/UbTuple.h"

class Block3D;
class Grid3D;
class GbObject3D;

//! Binds a geometric object to the block grid and classifies blocks against
//! it: solid blocks lie wholly in the solid region, boundary blocks may cut
//! the object's surface.
class Interactor3D : public std::enable_shared_from_this<Interactor3D>
{
public:
    // int-based: a value outside the list is well defined and refused by setAccuracy
    enum Accuracy : int {
        CELL_TEST   = 0, //!< the object's own box tests
        EDGE_POINTS = 1, //!< lattice points on the 12 edges of the box
        FACE_POINTS = 2, //!< lattice points on the 6 faces of the box
        ALL_POINTS  = 3  //!< every lattice point of the box
    };

    static constexpr int SOLID              = (1 << 0); //!< the object's inside is solid
    static constexpr int INVERSESOLID       = (1 << 1); //!< the object's outside is solid
    static constexpr int TIMEDEPENDENT      = (1 << 2);
    static constexpr int FLUID              = (1 << 3);
    static constexpr int MOVEABLE           = (1 << 4);
    static constexpr int CHANGENOTNECESSARY = (1 << 5);

    Interactor3D();
    Interactor3D(SPtr<Grid3D> grid, int type);
    Interactor3D(SPtr<GbObject3D> geoObject, SPtr<Grid3D> grid, int type);
    Interactor3D(SPtr<GbObject3D> geoObject, SPtr<Grid3D> grid, int type, Interactor3D::Accuracy a);
    virtual ~Interactor3D();

    virtual void initInteractor(const double &timeStep = 0);
    virtual void updateInteractor(const double &timeStep = 0) = 0;
    virtual UbTupleDouble3 getForces();
    virtual SPtr<GbObject3D> getGbObject3D() const { return geoObject; }
    virtual bool setDifferencesToGbObject3D(SPtr<Block3D> block);
    virtual std::vector<SPtr<Block3D>> &getBcBlocks() { return bcBlocks; }
    virtual void removeBcBlocks() { bcBlocks.clear(); }
    virtual std::vector<SPtr<Block3D>> &getSolidBlockSet() { return solidBlocks; }
    virtual void removeSolidBlocks() { solidBlocks.clear(); }

    void setSolidBlock(SPtr<Block3D> block);
    void setBCBlock(SPtr<Block3D> block);

    bool isBlockInsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                double delta);
    bool isBlockOutsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                 double delta);
    bool isBlockCuttingGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                 double delta);

    bool arePointsInsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                  double delta);
    bool arePointsOutsideGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                   double delta);
    bool arePointsCuttingGeoObject(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                   double delta);

    int getType() const { return type; }
    bool isSolid() const { return (type & SOLID) != 0; }
    bool isInverseSolid() const { return (type & INVERSESOLID) != 0; }
    bool isTimeDependent() const { return (type & TIMEDEPENDENT) != 0; }
    void setTimeDependent() { type |= TIMEDEPENDENT; }
    void unsetTimeDependent() { type &= ~TIMEDEPENDENT; }

    Accuracy getAccuracy() const { return accuracy; }
    SPtr<Grid3D> getGrid3D() const { return grid.lock(); }

    void setID(int value) { id = value; }
    int getID() const { return id; }
    void setActive() { active = true; }
    void setInactive() { active = false; }
    bool isActive() const { return active; }

protected:
    //! whether the object's surface crosses the box; a solid block must not be crossed. The base
    //! knows of no crossing beyond the block tests
    virtual bool surfaceCrossesBox(double /*minX1*/, double /*minX2*/, double /*minX3*/, double /*maxX1*/,
                                   double /*maxX2*/, double /*maxX3*/) const
    {
        return false;
    }

    int type;
    std::weak_ptr<Grid3D> grid;
    SPtr<GbObject3D> geoObject;
    std::vector<SPtr<Block3D>> bcBlocks;
    std::vector<SPtr<Block3D>> solidBlocks;
    Accuracy accuracy{ CELL_TEST };
    bool active{ true };
    int id{ 0 };

private:
    //! number of lattice points of [min, max] with spacing delta; 0 for an empty range
    static long pointCount(double min, double max, double delta);
    //! all = true: every point inside; all = false: no point inside (early stop)
    bool testPoints(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3, double delta,
                    bool inside);
    //! the test on the 12 edges, the 6 faces or the whole box
    bool testBlock(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3, double delta,
                   bool inside);
};
