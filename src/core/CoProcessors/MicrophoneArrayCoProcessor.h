#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbTuple.h"
#include "basics/utilities/Vector3D.h"

class Communicator;
class DistributionArray3D;

/// Point probes of the density, sampled after every time step into memory and appended to
/// path/mic/mic_<id>.csv at the due steps (and whenever a probe has buffered `bufferSamples`
/// samples, and at destruction). Ids count every addMicrophone call, so a point has the same id on every process;
/// only the process that owns its node keeps the probe and writes its file.
class MicrophoneArrayCoProcessor final : public CoProcessor
{
public:
    MicrophoneArrayCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, SPtr<Communicator> comm,
                               std::size_t bufferSamples = 100000);
    /// Appends the samples still buffered (those after the last due step) to their files.
    ~MicrophoneArrayCoProcessor() override;

    /// True when this process owns a node there (on the coarsest level whose node is defined).
    bool addMicrophone(Vector3D coords);
    void process(double step) override;

    /// Ids of the probes of this process, in order of addition.
    std::vector<unsigned int> getMicrophoneIds() const;

private:
    struct Mic {
        unsigned int id;
        SPtr<DistributionArray3D> distributions;
        UbTupleInt3 nodeIndexes;
        std::ostringstream buffer;
        std::size_t buffered{ 0 };
    };

    void collectData(double step);
    void writeFile(Mic &mic);
    std::string fileName(unsigned int id) const;

    std::string path;
    SPtr<Communicator> comm;
    std::vector<SPtr<Mic>> mics;
    unsigned int count{ 0 };
    std::size_t bufferSamples;
    using CalcMacrosFct = void (*)(const LBMReal *const &, LBMReal &, LBMReal &, LBMReal &, LBMReal &);
    CalcMacrosFct calcMacros{ nullptr };
};
