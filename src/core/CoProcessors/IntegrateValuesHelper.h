#pragma once

#include <vector>

#include "PointerDefinitions.h"
#include "basics/utilities/UbTuple.h"

class Block3D;
class Communicator;
class GbCuboid3D;
class Grid3D;

/// The fluid nodes of an axis-parallel box on each process, and volume-weighted sums over
/// them with the totals on the root. Construction and both calculations are collective.
///
/// The averaged-values array read by calculateAV is a CbArray4D with the value number first
/// and the node indexes after it: (*av)(k, x1, x2, x3), k = 0..2 mean velocities, 3..5 their
/// squares (rms), 8 a further value; this is how the running-average co-processor fills it.
class IntegrateValuesHelper
{
public:
    struct CalcNodes {
        SPtr<Block3D> block;
        std::vector<UbTupleInt3> nodes;
        //! per node the part of its cell that is counted (below 1 only under a fine region)
        std::vector<double> shares;
    };

    IntegrateValuesHelper(SPtr<Grid3D> grid, SPtr<Communicator> comm, double minX1, double minX2, double minX3,
                          double maxX1, double maxX2, double maxX3);
    IntegrateValuesHelper(SPtr<Grid3D> grid, SPtr<Communicator> comm, double minX1, double minX2, double minX3,
                          double maxX1, double maxX2, double maxX3, int level);
    virtual ~IntegrateValuesHelper();

    void calculateMQ();
    void calculateAV();
    void clearData();

    double getRhoSum() const { return sRho; }
    double getVx1Sum() const { return sVx1; }
    double getVx2Sum() const { return sVx2; }
    double getVx3Sum() const { return sVx3; }
    double getVolumeSum() const { return sVolume; }
    double getMeanVx1AbsSum() const { return sAvVx1; }
    double getMeanVx2AbsSum() const { return sAvVx2; }
    double getMeanVx3AbsSum() const { return sAvVx3; }
    double getRmsVx1Sum() const { return sTSx1; }
    double getRmsVx2Sum() const { return sTSx2; }
    double getRmsVx3Sum() const { return sTSx3; }
    double getValue8Sum() const { return sValue8; }
    double getNumberOfFluidsNodes() const { return numberOfFluidsNodes; }
    double getNumberOfSolidNodes() const { return numberOfSolidNodes; }
    SPtr<GbCuboid3D> getBoundingBox() const { return boundingBox; }
    std::vector<CalcNodes> getCNodes() const { return cnodes; }

protected:
    void init(int level);

private:
    bool root{ false };
    SPtr<Grid3D> grid;
    double sVx1{ 0 }, sVx2{ 0 }, sVx3{ 0 }, sRho{ 0 }, sVolume{ 0 };
    double numberOfFluidsNodes{ 0 };
    double numberOfSolidNodes{ 0 };
    double sAvVx1{ 0 }, sAvVx2{ 0 }, sAvVx3{ 0 }, sTSx1{ 0 }, sTSx2{ 0 }, sTSx3{ 0 }, sValue8{ 0 };
    std::vector<CalcNodes> cnodes;
    SPtr<GbCuboid3D> boundingBox;
    SPtr<Communicator> comm;
};
