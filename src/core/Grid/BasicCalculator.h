#pragma once

#include <cstddef>
#include <vector>

#include "Grid/Calculator.h"

class D3Q27ETFullDirectConnector;

//! The multilevel time loop: per time step 2^(maxLevel - minLevel) substeps,
//! each advancing the levels from its start level to the finest one.
class BasicCalculator final : public Calculator
{
public:
    BasicCalculator(SPtr<Grid3D> grid, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler, int numberOfTimeSteps);
    ~BasicCalculator() override;

    void calculate() override;

protected:
    void calculateBlocks(int startLevel, int maxInitLevel, int calcStep);
    void calculateBlocks(const std::vector<std::vector<SPtr<Block3D>>> &levelBlocks, int startLevel, int maxInitLevel,
                         int calcStep);
    void calculateBlock(Block3D &block, int calcStep);
    void swapDistributions(int startLevel, int maxInitLevel);
    void exchangeBlockData(int startLevel, int maxInitLevel);
    void connectorsPrepareLocal(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsSendLocal(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsReceiveLocal(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsPrepareRemote(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsSendRemote(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsReceiveRemote(std::vector<SPtr<Block3DConnector>> &connectors);
    void interpolation(int startLevel, int maxInitLevel);
    void applyPreCollisionBC(int startLevel, int maxInitLevel);
    void applyPostCollisionBC(int startLevel, int maxInitLevel);
    //! whether the ghost nodes of the finest level are read between the exchange after the swap
    //! of a substep and the exchange of the next collision
    bool finestGhostsRead(int step, bool lastSubstep) const;
    void findFinestGhostReaders();
    //! on some process a fine-side interpolation connector of the finest level reads its ghost
    //! nodes, or a block of that level has a boundary rule run before the collision
    bool finestGhostReaders{ false };

    // Collision overlapped with the same-level exchange: the blocks with a remote neighbour
    // collide first, their messages travel while the other blocks collide.
    void sortBlocksByNeighbourhood();
    void calculateBlocksAndExchange(int startLevel, int maxInitLevel, int calcStep);
    void startRemoteSends(int startLevel, int maxInitLevel);
    void completeRemoteExchange(int startLevel, int maxInitLevel);
    //! waits for the pool messages still in flight
    void completeSends();

    // per level: blocks with at least one remote same-level connector, and the others
    std::vector<std::vector<SPtr<Block3D>>> blocksWithRemoteNeighbours;
    std::vector<std::vector<SPtr<Block3D>>> innerBlocks;

    //! The local same-level copies of one collision of the levels start..max: a copy runs as soon
    //! as both its blocks have collided, while their values may still be in the cache (after the
    //! blocks with remote neighbours, once their messages are on their way).
    //! a local connector, or two that copy both ways between two blocks in one walk
    struct LocalCopy {
        Block3DConnector *connector{ nullptr };
        D3Q27ETFullDirectConnector *there{ nullptr }, *back{ nullptr };
    };
    //! the connectors in order, those of a pair (the second moved up to the first) joined
    static std::vector<LocalCopy> pairUp(const std::vector<Block3DConnector *> &connectors);
    struct LocalCopies {
        int maxLevel{ -1 };
        //! blocks in the order of the collision (the first withRemoteNeighbours of them those
        //! with remote neighbours), and the copies due after each
        std::vector<Block3D *> order;
        std::size_t withRemoteNeighbours{ 0 };
        std::vector<std::vector<LocalCopy>> after;
        //! copies with a block outside the collision, run after all of it
        std::vector<LocalCopy> last;
    };
    const LocalCopies &localCopies(int startLevel, int maxInitLevel);
    void calculateBlocksAndCopy(const LocalCopies &copies, std::size_t first, std::size_t end, int calcStep);
    void copyLocal(const LocalCopies &copies, std::size_t first, std::size_t end);
    //! the local connectors' copies, in order
    static void copy(const std::vector<LocalCopy> &copies);
    std::vector<LocalCopies> localCopiesByStartLevel;
};
