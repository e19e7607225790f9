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
    bcMap.insert(std::make_pair(bc->getAlgorithmType(), bc->getAlgorithm()));
}

void BoundaryConditionsBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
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

    bcProcessor->clearBC();

    SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();

    const int nx1 = (int)bcArray->getNX1();
    const int nx2 = (int)bcArray->getNX2();
    const int nx3 = (int)bcArray->getNX3();

    long withoutAlgorithm = 0;

    for (int x3 = 0; x3 < nx3; x3++)
        for (int x2 = 0; x2 < nx2; x2++)
            for (int x1 = 0; x1 < nx1; x1++) {
                SPtr<BoundaryConditions> bcPtr = bcArray->getBC(x1, x2, x3);
                if (!bcPtr) continue;

                auto prototype = bcMap.find(bcPtr->getBcAlgorithmType());
                if (prototype == bcMap.end() || !prototype->second) {
                    withoutAlgorithm++;
                    continue;
                }

                SPtr<BCAlgorithm> bca = prototype->second->clone();
                bca->setNodeIndex(x1, x2, x3);
                bca->setBcPointer(bcPtr);
                bca->addDistributions(distributions);
                bca->setCollFactor(collFactor);
                bca->setCompressible(compressible);
                bca->setBcArray(bcArray);
                bcProcessor->addBC(bca);
            }

    if (withoutAlgorithm > 0)
        UBLOG(logWARNING, "BoundaryConditionsBlockVisitor: "
                              << withoutAlgorithm << " boundary nodes without algorithm in " << block->toString());
}
