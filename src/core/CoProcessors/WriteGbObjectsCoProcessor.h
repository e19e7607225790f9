#pragma once

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"

class Communicator;
class GbObject3D;
class WbWriter;

/// The surfaces of the registered geometric objects as one triangle file per step below
/// path/gob/gob<step>, with the parallel file and path/gob/gob_collection on the root. Every
/// process holds the same objects; the parallel file names the root's piece.
class WriteGbObjectsCoProcessor final : public CoProcessor
{
public:
    WriteGbObjectsCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, WbWriter *writer,
                              SPtr<Communicator> comm);
    ~WriteGbObjectsCoProcessor() override;

    void process(double step) override;
    void addGbObject(SPtr<GbObject3D> object);

    /// Collective: one output of the objects as they are now, due or not.
    void collectData(double step);

private:
    std::vector<SPtr<GbObject3D>> objects;
    std::string path;
    WbWriter *writer{ nullptr };
    SPtr<Communicator> comm;
};
