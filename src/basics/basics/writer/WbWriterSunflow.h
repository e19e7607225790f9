#pragma once

#include "basics/writer/WbWriter.h"

/// A triangle mesh placed as a glass object into a fixed Sunflow scene ("ascii.sunflow").
class WbWriterSunflow final : public WbWriter
{
public:
    static WbWriterSunflow *getInstance()
    {
        static WbWriterSunflow instance;
        return &instance;
    }

    std::string getClassObjectTypeID() override { return "WbWriterSunflow"; }
    std::string getFileExtension() override { return "ascii.sunflow"; }

    std::string writeTriangles(const std::string &filename, const Nodes &nodes,
                               const std::vector<UbTupleInt3> &triangles) override;

private:
    WbWriterSunflow() = default;
};
