#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Interactors/D3Q27Interactor.h"
#include "PointerDefinitions.h"
#include "basics/container/CbArray3D.h"
#include "basics/utilities/UbTuple.h"

class BCAdapter;
class BCArray3D;
class Block3D;
class GbTriFaceMesh3D;
class Grid3D;

//! Interactor of an indexed triangle mesh: wall distances are found triangle by
//! triangle, solid nodes by point-in-mesh tests or by flood fill between the
//! boundary nodes. Links that other objects cut follow the nearer-wall rule of D3Q27Interactor,
//! and the link map holds the links this mesh took. Node maps and stored wall distances are keyed
//! by global block ID.
class D3Q27TriFaceMeshInteractor final : public D3Q27Interactor
{
public:
    enum FLAGS : std::int32_t { BOUNDARY_NODE = 0, UNDECIDED_NODE = 1, FLUID_NODE = 2, SOLID_NODE = 3 };
    enum SolidCheckMethod { FLOOD_FILL = 0, POINT_IN_OBJECT = 1 };

    using FlagField = CbArray3D<FLAGS, IndexerX3X2X1>;
    //! 29 floats per node: q of directions 0..25 (-1 = none), then the world coordinates
    using StoredQsNodeMap = std::map<UbTupleInt3, std::vector<float>, UbTupleInt3Less>;
    using StoredQsMap     = std::map<int, StoredQsNodeMap>;

    D3Q27TriFaceMeshInteractor();
    D3Q27TriFaceMeshInteractor(SPtr<Grid3D> grid, std::string name);
    D3Q27TriFaceMeshInteractor(SPtr<GbTriFaceMesh3D> mesh, SPtr<Grid3D> grid, SPtr<BCAdapter> bcAdapter, int type);
    D3Q27TriFaceMeshInteractor(SPtr<GbTriFaceMesh3D> mesh, SPtr<Grid3D> grid, SPtr<BCAdapter> bcAdapter, int type,
                               Interactor3D::Accuracy a);
    ~D3Q27TriFaceMeshInteractor() override;

    //! solid nodes node by node on the boundary blocks (with every block the surface crosses), then
    //! setQs
    void initInteractor(const double &timeStep = 0) override;
    //! wall distances and solid nodes in one pass, with a flood fill per block
    virtual void initInteractor2(const double &timeStep = 0);
    void updateInteractor(const double &timeStep = 0) override;
    void updateMovedGeometry(const double &timeStep = 0);

    //! wall distances of the links that cross a triangle
    void setQs(const double &timeStep);
    //! replays the recorded solid nodes and stored wall distances as setQs takes them, refilling the
    //! maps of the boundary nodes and their links
    void reinitWithStoredQs(const double &timeStep);
    //! splits blocks in the band [startDistance, stopDistance] around the surface down to level
    void refineBlockGridToLevel(int level, double startDistance, double stopDistance);

    //! marks the block's nodes inside the mesh solid; always false
    bool setDifferencesToGbObject3D(SPtr<Block3D> block) override;

    UbTupleDouble3 getForces() override;
    UbTupleDouble3 getForcesTriangle();
    void calculateForces();

    virtual std::string toString();

    //! gives type to every UNDECIDED_NODE entry face-connected to the seed
    static void iterativeGridFill(FlagField &flagfield, const short &xs, const short &ys, const short &zs,
                                  const FLAGS &type);
    //! the same with an explicit stack in the visiting order of the recursion
    static void recursiveGridFill(FlagField &flagfield, const short &xs, const short &ys, const short &zs,
                                  const FLAGS &type);

    void setKeepStoredQs(bool value) { reinitWithStoredQsFlag = value; }
    bool getKeepStoredQs() const { return reinitWithStoredQsFlag; }
    void setPositiveSideOnly(bool value) { positiveSideOnly = value; }
    bool getPositiveSideOnly() const { return positiveSideOnly; }
    void setRunSolidPhase(bool value) { runSolidPhase = value; }
    bool getRunSolidPhase() const { return runSolidPhase; }
    StoredQsMap &getStoredQsMap() { return storedQsByBlock; }

protected:
    //! a triangle overlaps the box
    bool surfaceCrossesBox(double minX1, double minX2, double minX3, double maxX1, double maxX2,
                           double maxX3) const override;

private:
    struct LevelTable {
        double linkLength[27];
        float margin;  //!< enlargement of boxes around a triangle, per side
        double radius; //!< largest plane distance of a node that is tested
    };

    GbTriFaceMesh3D &mesh() const;
    //! appends to the boundary blocks the active local blocks that the surface crosses (ghost layers
    //! included) and that the test of the block's corners passed over
    void addCrossedBcBlocks();
    //! init of the adapters and the time dependence, or the warning when there are none
    void initAdapters(const double &timeStep);
    //! tables of the initialised levels (empty when there is none); refuses unequal spacings
    std::vector<LevelTable> buildLevelTables(SPtr<Grid3D> grid, int &minLevel, double enlargement, bool axisSpacings);
    void storeQ(int blockID, int x1, int x2, int x3, int dir, float q, double px1, double px2, double px3);

    //! a triangle: plane n.x = planeD (nv1 the same product as the hit test takes it), corner
    //! v1, edges e1 and e2 from it, corners and bounds
    struct Triangle {
        double n[3], v1[3], e1[3], e2[3];
        double planeD, nv1;
        float points[3][3];
        float minX[3], maxX[3];
    };
    //! what the links of one node found at one triangle
    struct NodeHits {
        bool reached{ false };   //!< a link crossed it, or the node had a record already
        bool qSet{ false };      //!< a link took a new q
        bool onSurface{ false }; //!< the node lies on it (only where asked for)
    };
    //! The walk shared by the q passes: for each triangle, plane(triangle, a, b, c, n, nv1) gives
    //! its normal; for each level, each block whose box grown by the level's margin the triangle
    //! overlaps gets visit(triangle, table, block, triangle box grown by the margin, block origin).
    //! Returns the number of blocks the overlap test rejected.
    template <class Plane, class Visit>
    int forEachTriangleBlock(Grid3D &grid, const std::vector<LevelTable> &tables, int minLevel, Plane &&plane,
                             Visit &&visit);
    //! sets the q of each link of the node at p that crosses the triangle where no other object holds
    //! a nearer wall, the node's record made where it has none; a reached node joins bcNodes and
    //! bcLinks (with the links it took), and the adapters complete the record where it took a link.
    //! surfaceIsSolid: a node on the triangle stops at once with onSurface
    NodeHits setLinkQs(BCArray3D &bcArray, BcNodeIndicesSet &bcNodes, BcNodeLinksOfBlock &bcLinks, int blockID, int x1,
                       int x2, int x3, const double p[3], const Triangle &triangle, const LevelTable &table,
                       bool surfaceIsSolid);

    bool positiveSideOnly{ true };
    bool runSolidPhase{ true };
    StoredQsMap storedQsByBlock;
};
