#pragma once

#include <string>

#include "CoProcessors/CoProcessor.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"

class Communicator;
class WbWriter;

/// The block structure of the whole grid, one hexahedron per block of every process with
/// "isActive", "rank", "interface", "ID", "part" and "level"; written by the root alone
/// below path/blocks, with a collection file.
class WriteBlocksCoProcessor final : public CoProcessor
{
public:
    WriteBlocksCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, WbWriter *const writer,
                           SPtr<Communicator> comm);
    ~WriteBlocksCoProcessor() override;

    void process(double step) override;
    /// Collective: the root writes, every process learns of a failure.
    void collectData(double step);

private:
    void writeOnRoot(double step);

    std::string path;
    WbWriter *writer;
    SPtr<Communicator> comm;
};
