/*
 * Holds the blocks of the simulation grid and offers one place to store, find, refine, coarsen and
 * visit them. Blocks are reached either by level and index triple or by global ID, and the spatial
 * queries hand their results back through a vector the caller supplies. Visitors and interactors
 * enter through the accept and add methods and work on the grid as a whole. Rank, bundle,
 * periodicity, sizes and spacing are plain stored values: their inline setters change the number
 * and nothing else, so they belong before the steps that read them.
 */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "PointerDefinitions.h"
#include "basics/utilities/UbKeys.h"
#include "basics/utilities/UbTuple.h"
#include "basics/utilities/Vector3D.h"

// Forward declarations are enough here because the header uses these types only through SPtr or by
// reference. A source file that calls into one of them has to include its header itself, as
// D3Q27Interactor.cpp does for Block3D.
class Block3D;
class Block3DVisitor;
class Grid3DVisitor;
class Communicator;
class CoordinateTransformation3D;
class Interactor3D;

//! The block-structured grid: one map of blocks per level (0..MAXLEVEL) keyed
//! by the block indexes, one map by global ID, and the grid-wide geometry.
class Grid3D : public std::enable_shared_from_this<Grid3D>
{
public:
    using Block3DKey      = UbKeys::Key3<int, int, int>;
    using Block3DMap      = std::map<Block3DKey, SPtr<Block3D>>;
    using BlockIDMap      = std::map<int, SPtr<Block3D>>;
    using LevelSet        = std::vector<Block3DMap>;
    using Interactor3DSet = std::vector<SPtr<Interactor3D>>;

    // The bound is inclusive: levels 0 to 25 make 26 levels, so a loop over all of them runs while
    // level <= MAXLEVEL.
    static const int MAXLEVEL = 25;

    // A grid has to be owned by a shared pointer before shared_from_this() can work, so nothing
    // that needs a pointer to the grid itself can run inside a constructor.
    Grid3D();
    // Being explicit, it keeps a communicator pointer from turning silently into a new grid when
    // one is passed where a grid is expected.
    explicit Grid3D(SPtr<Communicator> comm);
    // Two triples of the same type follow each other, the block size first and the grid size
    // second. The compiler can't notice if they are swapped.
    Grid3D(SPtr<Communicator> comm, int blockNX1, int blockNX2, int blockNX3, int gridNX1, int gridNX2, int gridNX3);
    virtual ~Grid3D();

    //////////////////////////////////////////////////////////////////////////
    // blocks
    void fillExtentWithBlocks(UbTupleInt3 minInd, UbTupleInt3 maxInd);
    // The same block is listed by level and index as well as by ID, so whatever adds, replaces or
    // removes one has to keep both maps in step; otherwise the two getBlock overloads would
    // disagree.
    void addBlock(SPtr<Block3D> block);
    bool deleteBlock(SPtr<Block3D> block);
    bool deleteBlock(int ix1, int ix2, int ix3, int level);
    void deleteBlocks();
    void deleteBlocks(const std::vector<int> &ids);
    void replaceBlock(SPtr<Block3D> block);
    // The index triple means something only together with its level, since each level has its own
    // map: (1, 0, 0) on level 0 and (1, 0, 0) on level 1 are different keys in different maps.
    SPtr<Block3D> getBlock(int ix1, int ix2, int ix3, int level) const;
    // A single int is taken as the global ID, not as an index. D3Q27Interactor::updateInteractor
    // tests the result for null before using it, and other callers with stored IDs should do the
    // same.
    SPtr<Block3D> getBlock(int id) const;
    // Hands out the map itself rather than a copy. An entry inserted or erased through this
    // reference doesn't reach the level maps.
    BlockIDMap &getBlockIDs();
    void deleteBlockIDs();
    // Whoever keeps IDs as keys, as D3Q27Interactor does for its node and link records, holds keys
    // that no longer fit once the numbers change. Renumber before such records are made, or
    // rebuild them afterwards.
    void renumberBlockIDs();
    void updateDistributedBlocks(SPtr<Communicator> comm);
    bool hasLevel(int level) const;
    void deleteConnectors();

    // The overloads narrow the choice step by step: by level, then also by process rank, then also
    // by the active flag.
    void getBlocks(int level, std::vector<SPtr<Block3D>> &blockVector) const;
    void getBlocks(int level, int procRank, std::vector<SPtr<Block3D>> &blockVector) const;
    void getBlocks(int level, int procRank, bool active, std::vector<SPtr<Block3D>> &blockVector) const;
    int getCoarsestInitializedLevel() const;
    int getFinestInitializedLevel() const;
    int getNumberOfBlocks() const;
    int getNumberOfBlocks(int level) const;

    // The corner with the three minima comes first, then the one with the three maxima. The
    // overload below differs by a leading level, so the number of arguments, seven or eight, picks
    // between them.
    void getBlocksByCuboid(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                           std::vector<SPtr<Block3D>> &blocks);
    void getBlocksByCuboid(int level, double minX1, double minX2, double minX3, double maxX1, double maxX2,
                           double maxX3, std::vector<SPtr<Block3D>> &blocks);
    void getAllBlocksByCuboid(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                              std::vector<SPtr<Block3D>> &blocks);

    //////////////////////////////////////////////////////////////////////////
    // refinement and coarsening
    bool expandBlock(int ix1, int ix2, int ix3, int level);
    // Gives back a block, while expandBlock reports only a bool. The depth is a separate argument
    // after the level and is easily confused with it, both being int.
    SPtr<Block3D> collapseBlock(int fix1, int fix2, int fix3, int flevel, int levelDepth);
    void checkLevel(int level);
    SPtr<Block3D> getSuperBlock(SPtr<Block3D> block);
    SPtr<Block3D> getSuperBlock(int ix1, int ix2, int ix3, int level);
    void getSubBlocks(SPtr<Block3D> block, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getSubBlocks(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);

    //////////////////////////////////////////////////////////////////////////
    // visitors and interactors
    void accept(Block3DVisitor &blockVisitor);
    // Grid3DVisitor::visit wants a shared pointer to the grid, which is why the class derives from
    // enable_shared_from_this; the grid must therefore be held by an SPtr. With the reference form
    // the caller keeps the visitor alive, with the pointer form ownership is shared.
    void accept(Grid3DVisitor &gridVisitor);
    void accept(SPtr<Grid3DVisitor> gridVisitor);
    void addInteractor(SPtr<Interactor3D> interactor);
    // Calls that leave out the last argument initialise the interactor for time 0.
    void addAndInitInteractor(SPtr<Interactor3D> interactor, double timestep = 0);
    // Returns a copy of the list, so adding to or removing from the result leaves the grid's own
    // list as it was. The interactors behind the pointers are the shared ones.
    Interactor3DSet getInteractors();
    //! The interactors an InteractorsHelper was given for this grid, and how many of them had
    //! their blocks selected and their records set when the helper did so; the calculator checks
    //! them at set-up.
    struct InteractorStages {
        // The counts start at zero and can be compared with each other: added 3, selected 3 and
        // recorded 2 means that one interactor still had no records set.
        int added{ 0 }, selected{ 0 }, recorded{ 0 };
    };
    // The non-const form lets the counts be written in place; the const form serves code that only
    // reads them.
    InteractorStages &interactorStages() { return stages; }
    const InteractorStages &interactorStages() const { return stages; }

    //////////////////////////////////////////////////////////////////////////
    // process identity and geometry
    void setRank(int value) { rank = value; }
    int getRank() const { return rank; }
    void setBundle(int value) { bundle = value; }
    int getBundle() const { return bundle; }
    // Each axis is switched on its own and starts as not periodic. The setter only stores the
    // flag, so connections between blocks that exist already are not altered by it.
    void setPeriodicX1(bool value) { periodicX1 = value; }
    void setPeriodicX2(bool value) { periodicX2 = value; }
    void setPeriodicX3(bool value) { periodicX3 = value; }
    bool isPeriodicX1() const { return periodicX1; }
    bool isPeriodicX2() const { return periodicX2; }
    bool isPeriodicX3() const { return periodicX3; }
    // The size counts cells per block and direction. D3Q27Interactor::getQsLineSet relies on this:
    // with a size of 10 it treats node index 10 as the last layer, shared with the neighbour, and
    // ignores higher indexes.
    void setBlockNX(int blockNX1, int blockNX2, int blockNX3);
    UbTupleInt3 getBlockNX() const;
    // Only the stored number changes; no block is created or deleted to match it.
    void setNX1(int value) { nx1 = value; }
    void setNX2(int value) { nx2 = value; }
    void setNX3(int value) { nx3 = value; }
    int getNX1() const { return nx1; }
    int getNX2() const { return nx2; }
    int getNX3() const { return nx3; }
    void setTimeStep(double step) { timeStep = step; }
    double getTimeStep() const { return timeStep; }
    // The grid shares the transformation with the caller, so later changes to that object are seen
    // through the grid as well.
    void setCoordinateTransformator(SPtr<CoordinateTransformation3D> transformation) { trafo = transformation; }
    // The const applies to the returned pointer copy, not to the transformation, which can still
    // be modified through it.
    const SPtr<CoordinateTransformation3D> getCoordinateTransformator() const { return trafo; }
    void setDeltaX(double dx) { orgDeltaX = dx; }
    // Stores the quotient, so a length of 10.0 divided into 4.0 grid units gives a spacing of 2.5.
    // gridUnit must not be zero: a floating-point division wouldn't stop but store an infinite or
    // undefined spacing.
    void setDeltaX(double worldUnit, double gridUnit) { orgDeltaX = worldUnit / gridUnit; }

    //////////////////////////////////////////////////////////////////////////
    // coordinates
    double getDeltaX(int level) const;
    double getDeltaX(SPtr<Block3D> block) const;
    // Subtracted from the start coordinates of the block to reach node 0, as
    // D3Q27Interactor::getQsLineSet does: position = start - offset + index * spacing.
    UbTupleDouble3 getNodeOffset(SPtr<Block3D> block) const;
    UbTupleDouble3 getBlockWorldCoordinates(SPtr<Block3D> block) const;
    UbTupleDouble3 getBlockWorldCoordinates(int blockX1Index, int blockX2Index, int blockX3Index, int level) const;
    UbTupleDouble3 getBlockLengths(SPtr<Block3D> block) const;
    UbTuple<double, double, double, double, double, double> getBlockOversize() const;
    Vector3D getNodeCoordinates(SPtr<Block3D> block, int ix1, int ix2, int ix3) const;
    UbTupleInt3 getNodeIndexes(SPtr<Block3D> block, double nodeX1, double nodeX2, double nodeX3) const;
    UbTupleInt3 getBlockIndexes(double blockX1Coord, double blockX2Coord, double blockX3Coord) const;
    UbTupleInt3 getBlockIndexes(double blockX1Coord, double blockX2Coord, double blockX3Coord, int level) const;
    // All four results come back through the reference arguments, so the caller may pass
    // uninitialised variables.
    void calcStartCoordinatesAndDelta(SPtr<Block3D> block, double &worldX1, double &worldX2, double &worldX3,
                                      double &deltaX);
    void calcStartCoordinatesWithOutOverlap(SPtr<Block3D> block, double &worldX1, double &worldX2, double &worldX3);

    //////////////////////////////////////////////////////////////////////////
    // neighbourhood
    SPtr<Block3D> getNeighborBlock(int dir, int ix1, int ix2, int ix3, int level) const;
    // dir follows the numbering of Grid3DSystem. Direction 6 (NE), for example, has the offset (1,
    // 1, 0) and leads from block (3, 4, 5) to (4, 5, 5) on the same level.
    SPtr<Block3D> getNeighborBlock(int dir, SPtr<Block3D> block) const;
    void getNeighborBlocksForDirection(int dir, int ix1, int ix2, int ix3, int level, int levelDepth,
                                       std::vector<SPtr<Block3D>> &blocks);
    void getNeighborBlocksForDirectionWithDirZero(int dir, int ix1, int ix2, int ix3, int level, int levelDepth,
                                                  std::vector<SPtr<Block3D>> &blocks);
    void getAllNeighbors(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getAllNeighbors(SPtr<Block3D> block, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);

    // In this family level and levelDepth stand side by side before the output vector. The names
    // follow the offsets in Grid3DSystem: east is +1 in x1, north +1 in x2 and top +1 in x3, so
    // the top-north position of (2, 3, 4) is (2, 4, 5).
    void getNeighborsEast(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsWest(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsNorth(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsSouth(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTop(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottom(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsNorthEast(int ix1, int ix2, int ix3, int level, int levelDepth,
                               std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsSouthWest(int ix1, int ix2, int ix3, int level, int levelDepth,
                               std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsSouthEast(int ix1, int ix2, int ix3, int level, int levelDepth,
                               std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsNorthWest(int ix1, int ix2, int ix3, int level, int levelDepth,
                               std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopEast(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomWest(int ix1, int ix2, int ix3, int level, int levelDepth,
                                std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomEast(int ix1, int ix2, int ix3, int level, int levelDepth,
                                std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopWest(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopNorth(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomSouth(int ix1, int ix2, int ix3, int level, int levelDepth,
                                 std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomNorth(int ix1, int ix2, int ix3, int level, int levelDepth,
                                 std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopSouth(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopNorthEast(int ix1, int ix2, int ix3, int level, int levelDepth,
                                  std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopNorthWest(int ix1, int ix2, int ix3, int level, int levelDepth,
                                  std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopSouthEast(int ix1, int ix2, int ix3, int level, int levelDepth,
                                  std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsTopSouthWest(int ix1, int ix2, int ix3, int level, int levelDepth,
                                  std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomNorthEast(int ix1, int ix2, int ix3, int level, int levelDepth,
                                     std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomNorthWest(int ix1, int ix2, int ix3, int level, int levelDepth,
                                     std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomSouthEast(int ix1, int ix2, int ix3, int level, int levelDepth,
                                     std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsBottomSouthWest(int ix1, int ix2, int ix3, int level, int levelDepth,
                                     std::vector<SPtr<Block3D>> &blocks);
    void getNeighborsZero(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks);

    // Mind the argument order: here levelDepth comes after the output vector, while the
    // getNeighbors family has it before.
    void getSubBlocksEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksNorth(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksSouth(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksTop(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksBottom(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksNorthEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                               int levelDepth);
    void getSubBlocksSouthWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                               int levelDepth);
    void getSubBlocksSouthEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                               int levelDepth);
    void getSubBlocksNorthWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                               int levelDepth);
    void getSubBlocksTopEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksBottomWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                int levelDepth);
    void getSubBlocksBottomEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                int levelDepth);
    void getSubBlocksTopWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksTopNorth(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksBottomSouth(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                 int levelDepth);
    void getSubBlocksBottomNorth(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                 int levelDepth);
    void getSubBlocksTopSouth(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);
    void getSubBlocksTopNorthEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                  int levelDepth);
    void getSubBlocksTopNorthWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                  int levelDepth);
    void getSubBlocksTopSouthEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                  int levelDepth);
    void getSubBlocksTopSouthWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                  int levelDepth);
    void getSubBlocksBottomNorthEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                     int levelDepth);
    void getSubBlocksBottomNorthWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                     int levelDepth);
    void getSubBlocksBottomSouthEast(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                     int levelDepth);
    void getSubBlocksBottomSouthWest(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                     int levelDepth);
    void getSubBlocksZero(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, int levelDepth);

private:
    // neighbour and sub-block lookups of one direction (26 = the block's own position)
    void getNeighbors(int dir, int ix1, int ix2, int ix3, int level, int levelDepth,
                      std::vector<SPtr<Block3D>> &blocks);
    // Keeps the argument order of the public getSubBlocks family, with levelDepth last.
    void getSubBlocksOfFace(int face, int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                            int levelDepth);

    // Position in the vector is the level. This map and blockIdMap both hold shared pointers, so a
    // block taken out of just one of them stays alive through the other.
    LevelSet levelSet;
    BlockIDMap blockIdMap;
    // The grid owns its interactors strongly, whereas D3Q27Interactor has to lock its pointer back
    // to the grid. That weak direction prevents an ownership cycle that would keep both alive.
    Interactor3DSet interactors;
    InteractorStages stages;

    int rank{ 0 };
    int bundle{ 0 };

    bool periodicX1{ false };
    bool periodicX2{ false };
    bool periodicX3{ false };

    // Zero until a size is given, so code that divides by a block size or loops over it needs the
    // size set first.
    int blockNx1{ 0 };
    int blockNx2{ 0 };
    int blockNx3{ 0 };

    int nx1{ 0 };
    int nx2{ 0 };
    int nx3{ 0 };

    SPtr<CoordinateTransformation3D> trafo;
    // Starts at 1.0 rather than zero, which keeps divisions by the spacing defined when no spacing
    // was set.
    double orgDeltaX{ 1.0 };

    double timeStep{ 0.0 };
};
