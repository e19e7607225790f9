/*
 * Attaches boundary algorithms to the nodes of a block. addBC collects prototypes by algorithm
 * type and by kind of boundary and has to run before the grid is traversed, since visit looks them
 * up in these two tables. For a node with a boundary record, visit clones the prototype of the
 * record's type, then one for each further kind flagged in the record, and hands the clones to the
 * block's boundary processor.
 */
#include "Visitors/BoundaryConditionsBlockVisitor.h"

#include "BoundaryConditions/BCAdapter.h"
#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

BoundaryConditionsBlockVisitor::BoundaryConditionsBlockVisitor() : Block3DVisitor(0, Grid3D::MAXLEVEL) {}

BoundaryConditionsBlockVisitor::~BoundaryConditionsBlockVisitor() = default;

void BoundaryConditionsBlockVisitor::addBC(SPtr<BCAdapter> bc)
{
    // insert leaves an existing entry alone, so a later adapter of the same type doesn't replace
    // the first algorithm.
    bcMap.insert(std::make_pair(bc->getAlgorithmType(), bc->getAlgorithm()));
    const int kind = kindOf(bc->getAlgorithmType());
    // KINDS is one past the last index of kindMap and has to be excluded before the lookup. Types
    // 1, 2 and 8 share one slot: if type 2 is added before type 1, DENSITY keeps the algorithm of
    // type 2.
    if (kind != KINDS && !kindMap[kind]) kindMap[kind] = bc->getAlgorithm();
}

int BoundaryConditionsBlockVisitor::kindOf(unsigned char algorithmType)
{
    switch (algorithmType) {
        case 0: return VELOCITY; // velocity
        case 1:                  // equilibrium density
        case 2:                  // non-equilibrium density
        case 8: return DENSITY;  // non-reflecting outflow
        case 3:                  // no-slip
        case 5:                  // high-viscosity no-slip
        case 6: return NO_SLIP;  // thin-wall no-slip
        case 4: return SLIP;     // slip
        default: return KINDS;   // velocity with density (every solid neighbour), others
    }
}

void BoundaryConditionsBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    // Has to come before the kernel check, which would otherwise throw for a block of another rank
    // that carries no kernel here.
    if (block->getRank() != grid->getRank()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel)
        throw UbException(UB_EXARGS, "LBMKernel in " + block->toString() +
                                         "is not exist! Call grid->accept(SetKernelBlockVisitor) and "
                                         "InteractorsHelper::setBC before grid->accept(bcVisitor)");

    SPtr<BCProcessor> bcProcessor = kernel->getBCProcessor();
    if (!bcProcessor) throw UbException(UB_EXARGS, "Boundary Conditions Processor is not exist!");

    SPtr<BCArray3D> bcArray = bcProcessor->getBCArray();
    const bool compressible = kernel->getCompressible();
    const double collFactor = kernel->getCollisionFactor();

    // Done before the node loop adds clones, so that a repeated traversal doesn't pile a second
    // set on the first.
    bcProcessor->clearBC();

    SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();

    const int nx1 = (int)bcArray->getNX1();
    const int nx2 = (int)bcArray->getNX2();
    const int nx3 = (int)bcArray->getNX3();

    long withoutAlgorithm = 0;

    // The prototype stays free of node data: each call configures a fresh clone with the node's
    // index and record and with the block's distributions, collision factor and compressibility.
    auto attach = [&](const SPtr<BCAlgorithm> &prototype, const SPtr<BoundaryConditions> &bcPtr, int x1, int x2,
                      int x3) {
        SPtr<BCAlgorithm> bca = prototype->clone();
        bca->setNodeIndex(x1, x2, x3);
        bca->setBcPointer(bcPtr);
        bca->addDistributions(distributions);
        bca->setCollFactor(collFactor);
        bca->setCompressible(compressible);
        bca->setBcArray(bcArray);
        bcProcessor->addBC(bca);
    };

    for (int x3 = 0; x3 < nx3; x3++)
        for (int x2 = 0; x2 < nx2; x2++)
            for (int x1 = 0; x1 < nx1; x1++) {
                SPtr<BoundaryConditions> bcPtr = bcArray->getBC(x1, x2, x3);
                if (!bcPtr) continue;

                const unsigned char type = bcPtr->getBcAlgorithmType();
                auto prototype           = bcMap.find(type);
                // A type registered with a null algorithm counts as missing, just like an
                // unregistered one.
                if (prototype == bcMap.end() || !prototype->second)
                    withoutAlgorithm++;
                else
                    attach(prototype->second, bcPtr, x1, x2, x3);

                // links of the other kinds at the node (the record is stamped by the last adapter)
                const int own = kindOf(type);
                if (own == KINDS) continue;
                // The entries must stand in the order of Kind, because kind indexes both words and
                // kindMap. A record of type 3 (own = NO_SLIP) with a nonzero velocity word gets a
                // second clone from kindMap[VELOCITY], if one is registered.
                const long long words[KINDS] = { bcPtr->getNoSlipBoundary(), bcPtr->getSlipBoundary(),
                                                 bcPtr->getVelocityBoundary(), bcPtr->getDensityBoundary() };
                for (int kind = 0; kind < KINDS; kind++)
                    if (kind != own && words[kind] != 0 && kindMap[kind]) attach(kindMap[kind], bcPtr, x1, x2, x3);
            }

    if (withoutAlgorithm > 0)
        UBLOG(logWARNING, "BoundaryConditionsBlockVisitor: "
                              << withoutAlgorithm << " boundary nodes without algorithm in " << block->toString());
}
