/*
 * Declares the Tecplot text writer, which is reached through one shared instance and handles
 * meshes of eight-node cells, with or without values at the nodes.
 */
#pragma once

#include "basics/writer/WbWriter.h"

/// Tecplot ASCII data files with one zone of bricks, point packing (".ascii.dat").
class WbWriterTecPlotASCII final : public WbWriter
{
public:
    static WbWriterTecPlotASCII *getInstance()
    {
        static WbWriterTecPlotASCII instance;
        return &instance;
    }

    std::string getClassObjectTypeID() override { return "WbWriterTecPlotASCII"; }
    std::string getFileExtension() override { return ".ascii.dat"; }

    std::string writeOcts(const std::string &filename, const Nodes &nodes,
                          const std::vector<UbTupleInt8> &cells) override;
    using WbWriter::writeOctsWithNodeData;
    // Declaring this name here would hide the base class overloads, so the using line above keeps
    // them visible beside it.
    std::string writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                      const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                      const Data &nodedata);

private:
    WbWriterTecPlotASCII() = default;
};
