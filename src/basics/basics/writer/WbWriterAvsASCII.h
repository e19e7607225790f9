/*
 * Declares a writer with a single shared instance whose operations are reached through the
 * WbWriter interface. Each operation is self-contained: it takes a mesh, writes one file and
 * returns its name. Operations not redeclared here, such as writeNodes, fall back to the base
 * class and throw.
 */
#pragma once

#include "basics/writer/WbWriter.h"

/// AVS UCD files (".ascii.inp"): lines and triangles as UCD text, everything else in the binary UCD layout.
class WbWriterAvsASCII final : public WbWriter
{
public:
    // The instance is created on the first call and lives until the program ends. The pointer
    // stays owned by this function, so callers must not delete it.
    static WbWriterAvsASCII *getInstance()
    {
        static WbWriterAvsASCII instance;
        return &instance;
    }

    std::string getClassObjectTypeID() override { return "WbWriterAvsASCII"; }
    // Appended as it stands, dot included: "grid" is written to "grid.ascii.inp".
    std::string getFileExtension() override { return ".ascii.inp"; }

    std::string writeLines(const std::string &filename, const Nodes &nodes,
                           const std::vector<UbTupleInt2> &lines) override;
    std::string writeTriangles(const std::string &filename, const Nodes &nodes,
                               const std::vector<UbTupleInt3> &triangles) override;
    std::string writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                           const std::vector<UbTupleInt3> &cells, const Names &datanames,
                                           const Data &nodedata) override;
    std::string writeQuads(const std::string &filename, const Nodes &nodes,
                           const std::vector<UbTupleInt4> &cells) override;
    std::string writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                       const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                       const Data &nodedata) override;
    std::string writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                       const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                       const Data &celldata) override;
    std::string writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                              const std::vector<UbTupleInt4> &cells, const Names &nodedatanames,
                                              const Data &nodedata, const Names &celldatanames,
                                              const Data &celldata) override;
    std::string writeOcts(const std::string &filename, const Nodes &nodes,
                          const std::vector<UbTupleInt8> &cells) override;
    std::string writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                      const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                      const Data &celldata) override;
    using WbWriter::writeOctsWithNodeData;
    // An additional overload, not an override: the base virtual takes UbTupleUInt8 cells, this one
    // UbTupleInt8. A call through a WbWriter pointer therefore does not reach it. The
    // using-declaration above keeps the base overload visible, which this declaration would
    // otherwise hide.
    std::string writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                      const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                      const Data &nodedata);

private:
    // Private, so getInstance is the way to obtain a writer.
    WbWriterAvsASCII() = default;
};
