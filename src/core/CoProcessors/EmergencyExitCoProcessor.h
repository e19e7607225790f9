#pragma once

#include <string>

#include "CoProcessors/CoProcessor.h"

class Communicator;
class MPIIOCoProcessor;

//! Ends the run on request: at due steps the root reads "<path>/exit/stop.txt" and tells the
//! others; when it holds true (or 1), the checkpoint co-processor writes the checkpoint of the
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
    //! true for "true" or "1", false for "false", "0" or an empty file; throws for anything else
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
};
