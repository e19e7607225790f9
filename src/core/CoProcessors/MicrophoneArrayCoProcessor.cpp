/*
 * Finds the block node under a given point once, when the microphone is added, and keeps a pointer
 * to that block's distributions with the node indexes, so later sampling needs no grid search.
 * Each processed step appends one "step;density" line per microphone to its memory buffer. Buffers
 * reach the files on due steps, when full, or in the destructor, all through writeFile.
 * Microphones have to be added after the blocks have kernels, since a block without one is passed
 * over.
 */
#include "CoProcessors/MicrophoneArrayCoProcessor.h"

#include <exception>
#include <fstream>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/TextFile.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

MicrophoneArrayCoProcessor::MicrophoneArrayCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &p,
                                                       SPtr<Communicator> c, std::size_t samples)
    : CoProcessor(g, s), path(p), comm(c), bufferSamples(samples > 0 ? samples : 1)
{}

// Flushes each microphone on its own, so one failed file does not cost the others their samples.
// The exception is caught here because one leaving a destructor would end the program.
MicrophoneArrayCoProcessor::~MicrophoneArrayCoProcessor()
{
    // the samples after the last due step of a run
    for (const auto &mic : mics) {
        if (mic->buffered == 0) continue;
        try {
            writeFile(*mic);
        } catch (const std::exception &e) {
            UBLOG(logERROR, "MicrophoneArrayCoProcessor: samples of microphone " << mic->id << " lost: " << e.what());
        }
    }
}

std::string MicrophoneArrayCoProcessor::fileName(unsigned int id) const
{
    return path + "/mic/mic_" + UbSystem::toString(id) + ".csv";
}

bool MicrophoneArrayCoProcessor::addMicrophone(Vector3D coords)
{
    // Counted before the search, so a point not found here still uses up an id. With three calls
    // of which the second returns false, this process holds ids 1 and 3.
    const unsigned int id = ++count;
    // Goes from coarse to fine and stops at the first level with a usable node. A negative
    // coarsest level skips the loop, and the call returns false.
    for (int level = grid->getCoarsestInitializedLevel(); level >= 0 && level <= grid->getFinestInitializedLevel();
         ++level) {
        const UbTupleInt3 bi = grid->getBlockIndexes(coords[0], coords[1], coords[2], level);
        SPtr<Block3D> block  = grid->getBlock(val<1>(bi), val<2>(bi), val<3>(bi), level);
        // under a finer region the finer block holds the point
        if (!block || !block->getKernel() || block->liesUnderFinerBlocks()) continue;
        SPtr<LBMKernel> kernel = block->getKernel();
        const UbTupleInt3 ix   = grid->getNodeIndexes(block, coords[0], coords[1], coords[2]);
        if (kernel->getBCProcessor()->getBCArray()->isUndefined(val<1>(ix), val<2>(ix), val<3>(ix))) continue;

        calcMacros         = kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues
                                                       : &D3Q27System::calcIncompMacroscopicValues;
        auto mic           = std::make_shared<Mic>();
        mic->id            = id;
        mic->distributions = kernel->getDataSet()->getFdistributions();
        mic->nodeIndexes   = ix;
        mics.push_back(mic);

        // The position line is written at once, so it precedes the samples in the file.
        std::ofstream out;
        TextFile::open(out, fileName(id));
        out << "#microphone position: " << coords[0] << "; " << coords[1] << "; " << coords[2] << "; "
            << "\n";
        TextFile::close(out, fileName(id));
        return true;
    }
    return false;
}

std::vector<unsigned int> MicrophoneArrayCoProcessor::getMicrophoneIds() const
{
    std::vector<unsigned int> ids;
    for (const auto &mic : mics) ids.push_back(mic->id);
    return ids;
}

void MicrophoneArrayCoProcessor::process(double step)
{
    if (!mics.empty()) {
        // Sampling comes before the due check, so the sample of a due step is part of that step's
        // write.
        collectData(step);
        if (scheduler->isDue(step))
            for (const auto &mic : mics) writeFile(*mic);
    }
    UBLOG(logDEBUG3, "MicrophoneArrayCoProcessor::process:" << step);
}

void MicrophoneArrayCoProcessor::collectData(double step)
{
    LBMReal f[27], rho, vx1, vx2, vx3;
    for (const auto &mic : mics) {
        const UbTupleInt3 &ix = mic->nodeIndexes;
        mic->distributions->getDistribution(f, (std::size_t)val<1>(ix), (std::size_t)val<2>(ix),
                                            (std::size_t)val<3>(ix));
        calcMacros(f, rho, vx1, vx2, vx3);
        mic->buffer << step << ";" << rho << "\n";
        // a long run between due steps must not grow the buffer without bound
        if (++mic->buffered >= bufferSamples) writeFile(*mic);
    }
}

void MicrophoneArrayCoProcessor::writeFile(Mic &mic)
{
    std::ofstream out;
    TextFile::open(out, fileName(mic.id));
    out << mic.buffer.str();
    TextFile::close(out, fileName(mic.id));
    // Emptied only after the close, so an exception on the way leaves the samples buffered for the
    // next attempt.
    mic.buffer.str(std::string());
    mic.buffered = 0;
}
