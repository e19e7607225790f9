#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Interactors/Interactor3D.h"
#include "PointerDefinitions.h"
#include "basics/utilities/UbTuple.h"
#include "numerics/geometry3d/GbPoint3D.h"

class BCAdapter;
class BCArray3D;
class Block3D;
class BoundaryConditions;
class GbObject3D;
class Grid3D;

//! Lexicographic order of node index triples.
struct UbTupleInt3Less {
    bool operator()(const UbTupleInt3 &a, const UbTupleInt3 &b) const
    {
        if (val<1>(a) != val<1>(b)) return val<1>(a) < val<1>(b);
        if (val<2>(a) != val<2>(b)) return val<2>(a) < val<2>(b);
        return val<3>(a) < val<3>(b);
    }
};

//! Turns a geometric object into solid nodes and boundary nodes of the
//! recorded boundary blocks: a wall distance per lattice direction and a
//! BoundaryConditions record filled by the adapters (applied last added first).
//! A link that an object set up before cuts nearer stays that object's; a nearer (or equally
//! near) one takes the link over with its own kind of boundary alone.
//! The node maps are keyed by the global block ID.
class D3Q27Interactor : public Interactor3D
{
public:
    using BcNodeIndicesSet    = std::set<std::vector<int>>;
    using BcNodeIndicesMap    = std::map<int, BcNodeIndicesSet>;
    using SolidNodeIndicesSet = std::set<UbTupleInt3, UbTupleInt3Less>;
    using SolidNodeIndicesMap = std::map<int, SolidNodeIndicesSet>;
    //! the links of a boundary node that cut the object and their wall distances
    struct BcNodeLinks {
        unsigned links{ 0 }; //!< bit d: the link along direction d
        float q[26]{};
        //! the links whose wall distance in the node's record is still this object's (an object
        //! set up later may have taken a link with a nearer wall; a link that two objects cut at
        //! the same distance stays with both)
        unsigned ownIn(const BoundaryConditions &bc) const;
    };
    using BcNodeLinksOfBlock = std::map<std::vector<int>, BcNodeLinks>;
    //! per block, the links of each boundary node
    using BcNodeLinksMap = std::map<int, BcNodeLinksOfBlock>;

    D3Q27Interactor();
    D3Q27Interactor(SPtr<GbObject3D> geoObject, SPtr<Grid3D> grid, int type);
    D3Q27Interactor(SPtr<GbObject3D> geoObject, SPtr<Grid3D> grid, SPtr<BCAdapter> bcAdapter, int type);
    D3Q27Interactor(SPtr<GbObject3D> geoObject, SPtr<Grid3D> grid, SPtr<BCAdapter> bcAdapter, int type,
                    Interactor3D::Accuracy a);
    ~D3Q27Interactor() override;

    void initInteractor(const double &timeStep = 0) override;
    void updateInteractor(const double &timeStep = 0) override;
    //! true when some node of the block received boundary conditions
    bool setDifferencesToGbObject3D(SPtr<Block3D> block) override;
    void removeBcBlocks() override;
    void removeSolidBlocks() override;

    //! refuses a null adapter
    virtual void addBCAdapter(SPtr<BCAdapter> bcAdapter);
    //! (node, wall point) for every boundary node and flagged direction
    virtual std::vector<std::pair<GbPoint3D, GbPoint3D>> getQsLineSet();

    void addQsLineSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt2> &lines);
    void writeValidationAVSFile(const std::string &filename);

    BcNodeIndicesMap &getBcNodeIndicesMap() { return bcNodeIndicesMap; }
    SolidNodeIndicesMap &getSolidNodeIndicesMap() { return solidNodeIndicesMap; }
    //! the links of the boundary nodes of a block; null for a block without any
    const BcNodeLinksOfBlock *getBcNodeLinksOfBlock(int blockID) const;
    const std::vector<SPtr<BCAdapter>> &getBcAdapters() const { return bcAdapters; }

protected:
    //! accepted wall distance with the snap to 1, or a negative value
    static double acceptedQ(double q);

    //! the link along dir from a node with the record bc goes to this object's wall at q: false when
    //! the record holds a nearer wall there; else the flags there are cleared for the adapters
    static bool takeLink(BoundaryConditions &bc, int dir, double q);
    //! takeLink, then the adapters (last added first) set the link of the node at (x1, x2, x3) and
    //! links notes it as this object's; false where the record keeps a nearer wall
    bool setLink(const SPtr<BoundaryConditions> &bc, BcNodeLinks &links, double x1, double x2, double x3, double q,
                 int dir);
    //! the adapters (last added first) complete the record of the node at (x1, x2, x3)
    void adaptNode(const SPtr<BoundaryConditions> &bc, double x1, double x2, double x3);
    bool setDifferencesByRaytracing(SPtr<Grid3D> grid3D, SPtr<Block3D> block, SPtr<BCArray3D> bcArray);
    bool setDifferencesByClippedLines(SPtr<Grid3D> grid3D, SPtr<Block3D> block, SPtr<BCArray3D> bcArray);
    void initRayVectors();
    void updateTimeDependence();

    bool reinitWithStoredQsFlag{ false };
    std::vector<SPtr<BCAdapter>> bcAdapters;
    BcNodeIndicesMap bcNodeIndicesMap;
    SolidNodeIndicesMap solidNodeIndicesMap;
    BcNodeLinksMap bcNodeLinksMap;

    double rayX1[26];
    double rayX2[26];
    double rayX3[26];
};

//! Reads the links of one block's boundary nodes in the order of the block's node set (the
//! interactor's boundary-node map): the block is looked up once, no node is looked up.
class BcNodeLinksCursor
{
public:
    BcNodeLinksCursor(const D3Q27Interactor &interactor, int blockID);
    //! the links of node (visited in increasing order) that cut the interactor's object and that its
    //! record bc still gives to it (bit d: the link along direction d); all bits for a node the
    //! interactor has not classified. A node next to several walls holds the links of all of them
    //! in one record.
    unsigned links(const std::vector<int> &node, const BoundaryConditions &bc);

private:
    const D3Q27Interactor::BcNodeLinksOfBlock *block;
    D3Q27Interactor::BcNodeLinksOfBlock::const_iterator next;
};
