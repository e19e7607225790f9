#pragma once

#include "basics/writer/WbWriter.h"

/// A triangle mesh as an X3D 3.1 document with one indexed face set ("ascii.X3D").
class WbWriterX3D final : public WbWriter
{
public:
    static WbWriterX3D *getInstance()
    {
        static WbWriterX3D instance;
        return &instance;
    }

    std::string getClassObjectTypeID() override { return "WbWriterX3D"; }
    std::string getFileExtension() override { return "ascii.X3D"; }

    std::string writeTriangles(const std::string &filename, const Nodes &nodes,
                               const std::vector<UbTupleInt3> &triangles) override;

private:
    WbWriterX3D() = default;
};
