#pragma once

#include <string>

#include "CoProcessors/CoProcessor.h"

class Communicator;
class MPIIOCoProcessor;

//! Ends the run on request: at due steps the root reads "<path>/exit/stop.txt" and tells the
//! others; when it holds a request, the checkpoint co-processor writes the checkpoint of the
//! step whatever its schedule, MPI is finalised and the processes end with status 0.
class EmergencyExitCoProcessor final : public CoProcessor
{
public:
    //! the root resets the stop file to false; collective (barrier)
    EmergencyExitCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path,
                             SPtr<MPIIOCoProcessor> rcp, SPtr<Communicator> comm);
    ~EmergencyExitCoProcessor() override;

    void process(double step) override;

    //! collective; does not return when the stop file holds true
    void collectData(double step);
    //! Whether the stop file holds a request: false for "false", "0", an empty file or no file
    //! (reported once); true for "true", "1", and (reported) for any other word or a file that
    //! can't be read, so that no run ends without its checkpoint.
    bool readMetafile();
    //! writes false; the argument is not used
    void writeMetafile(int status);
    //! writes false when the stop file cannot be opened
    void checkMetafile();

private:
    std::string path;
    SPtr<Communicator> comm;
    SPtr<MPIIOCoProcessor> rp;
    std::string metafile;
    bool missingReported{ false };
};
