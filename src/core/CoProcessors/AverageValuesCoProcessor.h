#pragma once

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "CoProcessors/PieceOutput.h"
#include "Data/DataSet3D.h"

class Block3D;
class WbWriter;

/// Running means of the velocity and of a pressure value and their second (root-mean-square)
/// moments about the means at every fluid node, with their own reset schedules; written as VTK
/// pieces below path/av/av<step>.
///
/// Array per block in the data set's average-values slot (which no checkpoint saves):
/// (11, nx1 + 1, nx2 + 1, nx3 + 1), value index fastest: 0..2 mean vx1..vx3, 3..5 mean squared
/// deviations of vx1..vx3, 6 vx1 vx2, 7 vx1 vx3, 8 vx2 vx3, 9 mean p, 10 mean squared deviation of p.
/// The weights are the numbers of samples since the last reset of the means and of the moments.
class AverageValuesCoProcessor final : public CoProcessor
{
public:
    AverageValuesCoProcessor();
    /// s: output, Avs: averaging, rsMeans and rsRMS: resets of the means and of the moments.
    /// With restart the arrays already in the data sets are kept (blocks without one get zeroed
    /// arrays and a warning); otherwise every block gets new zeroed arrays.
    AverageValuesCoProcessor(SPtr<Grid3D> grid, const std::string &path, WbWriter *const writer, SPtr<UbScheduler> s,
                             SPtr<UbScheduler> Avs, SPtr<UbScheduler> rsMeans, SPtr<UbScheduler> rsRMS, bool restart);
    ~AverageValuesCoProcessor() override;

    /// In this order, each by its schedule: reset of the moments, reset of the means, averaging,
    /// output (collective).
    void process(double step) override;

    void resetDataRMS(double step);
    void resetDataMeans(double step);
    void calculateAverageValues(double step);
    void collectData(double step);

    static const std::vector<std::string> &dataNames();
    static constexpr int values = 11;

private:
    void addData(const SPtr<Block3D> &block);
    void clearData();
    SPtr<AverageValuesArray3D> newArray() const;

    PieceOutput::Piece piece;
    CoProcessorBlocks blocks;
    int gridRank{ 0 };
    int resetStepRMS{ 0 };
    int resetStepMeans{ 0 };
    double samplesRMS{ 0.0 };
    double samplesMeans{ 0.0 };
    std::string path;
    WbWriter *writer{ nullptr };
    SPtr<UbScheduler> averageScheduler;
    SPtr<UbScheduler> resetSchedulerRMS;
    SPtr<UbScheduler> resetSchedulerMeans;
};
