#pragma once

#include <map>
#include <string>
#include <vector>

#include "PointerDefinitions.h"

class Block3DConnector;
class LBMKernel;

//! One block of the block-structured grid: indexes and level, owning process,
//! global ID, interpolation flags, kernel and connectors.
class Block3D
{
public:
    Block3D();
    Block3D(int x1, int x2, int x3, int level);
    virtual ~Block3D();

    bool operator==(const Block3D &src) const;
    bool operator!=(const Block3D &src) const;

    int getX1() const { return x1; }
    int getX2() const { return x2; }
    int getX3() const { return x3; }

    void setActive(bool value) { active = value; }
    bool isActive() const { return active; }
    bool isNotActive() const { return !active; }

    void setKernel(SPtr<LBMKernel> newKernel);
    SPtr<LBMKernel> getKernel() const;
    void deleteKernel();

    void setBundle(int value) { bundle = value; }
    int getBundle() const { return bundle; }
    void setRank(int value) { rank = value; }
    int getRank() const { return rank; }
    void setLocalRank(int value) { localRank = value; }
    int getLocalRank() const { return localRank; }
    void setGlobalID(int id) { globalID = id; }
    int getGlobalID() const { return globalID; }
    void setLocalID(int id) { localID = id; }
    int getLocalID() const { return localID; }
    void setPart(int value) { part = value; }
    int getPart() const { return part; }
    void setLevel(int value) { level = value; }
    int getLevel() const { return level; }

    void setConnector(SPtr<Block3DConnector> connector);
    SPtr<Block3DConnector> getConnector(int dir) const;
    bool hasConnectors() const;
    void deleteConnectors();

    void pushBackSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &localSameLevelConnectors,
                                     std::vector<SPtr<Block3DConnector>> &remoteSameLevelConnectors);
    void pushBackLocalSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &localSameLevelConnectors);
    void pushBackRemoteSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &remoteSameLevelConnectors);
    void pushBackLocalInterpolationConnectorsCF(std::vector<SPtr<Block3DConnector>> &localInterpolationConnectors);
    void pushBackRemoteInterpolationConnectorsCF(std::vector<SPtr<Block3DConnector>> &remoteInterpolationConnectors);
    void pushBackLocalInterpolationConnectorsFC(std::vector<SPtr<Block3DConnector>> &localInterpolationConnectors);
    void pushBackRemoteInterpolationConnectorsFC(std::vector<SPtr<Block3DConnector>> &remoteInterpolationConnectors);
    void pushBackLocalSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &localSameLevelConnectors,
                                          const int &connectorIndex);
    void pushBackRemoteSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &remoteSameLevelConnectors,
                                           const int &connectorIndex);

    int getNumberOfLocalConnectors() const;
    int getNumberOfRemoteConnectors() const;
    int getNumberOfLocalConnectorsForSurfaces() const;
    int getNumberOfRemoteConnectorsForSurfaces() const;

    void setInterpolationFlagCF(int dir);
    int getCollectionOfInterpolationFlagCF() const { return interpolationFlagCF; }
    void setCollectionOfInterpolationFlagCF(int flags) { interpolationFlagCF = flags; }
    bool hasInterpolationFlagCF(int dir) const;
    bool hasInterpolationFlagCF() const { return interpolationFlagCF != 0; }
    //! finer blocks cover this block (the coarse side of a refinement interface): its nodes
    //! repeat theirs and stay out of every result (output, integrals, forces, statistics)
    bool liesUnderFinerBlocks() const { return hasInterpolationFlagCF(); }
    //! Part of the cell of node (x1, x2, x3) that the results count on this block, for arrays of
    //! n1 x n2 x n3 nodes with one ghost layer: 1 on a block that no finer block covers; under a
    //! fine region the eighths of the cell that no fine node counts: the fine layer next to each
    //! coarse-to-fine side is not computed, so the outer half of the coarse layer there counts.
    double countedShare(int x1, int x2, int x3, int n1, int n2, int n3) const;
    //! Part of the wall links of node (x1, x2, x3) that the wall forces count on this block (same
    //! arrays). After a coarse step the fine layers 0 to 3 at a fine-to-coarse side hold no
    //! momentum exchange: 0, 1 are not computed, and 2, 3 are rewritten from the coarse level
    //! after their last collision (that of layer 2 read the stale values of the uncollided layer
    //! 1). Such nodes count 0; under a fine region the coarse cell parts over those four fine
    //! layers count instead, on the coarse layers 1, 2 next to a coarse-to-fine side.
    double wallForceShare(int x1, int x2, int x3, int n1, int n2, int n3) const;

    void setInterpolationFlagFC(int dir);
    int getCollectionOfInterpolationFlagFC() const { return interpolationFlagFC; }
    void setCollectionOfInterpolationFlagFC(int flags) { interpolationFlagFC = flags; }
    bool hasInterpolationFlagFC(int dir) const;
    bool hasInterpolationFlagFC() const { return interpolationFlagFC != 0; }

    bool hasInterpolationFlag() const;
    bool hasInterpolationFlag(int dir) const;
    void deleteInterpolationFlag();

    //! Calculation time of the kernel weighted with 2^level.
    double getWorkLoad() const;

    void setWeight(int procRank, int value);
    int getWeight(int procRank) const;
    void addWeight(int procRank, int value);
    void addWeightForAll(int value);
    void clearWeight();
    int getWeightSize() const;

    std::string toString() const;

    static int counter;

private:
    int x1{ 0 };
    int x2{ 0 };
    int x3{ 0 };

    bool active{ true };

    int interpolationFlagCF{ 0 };
    int interpolationFlagFC{ 0 };

    SPtr<LBMKernel> kernel;
    std::vector<SPtr<Block3DConnector>> connectors;
    std::map<int, int> weight;

    int bundle{ -1 };
    int rank{ -1 };
    int localRank{ -1 };
    int globalID{ -1 };
    int localID{ -1 };
    int part{ -1 };
    int level{ -1 };
};
