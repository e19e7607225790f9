/*
 * Declares the writer for legacy VTK binary files, with the same set of write methods as the text
 * writer it includes. Quads and octs are written in binary, with or without data at nodes or
 * cells. Names and data arrays go together by position, and for quads and octs a named array must
 * have exactly one value per node or per cell, otherwise the call throws.
 */
#pragma once

#include "basics/writer/WbWriter.h"
#include "basics/writer/WbWriterVtkASCII.h"

/// Legacy VTK binary files (big-endian), version 4.0, unstructured grid (".bin.vtk").
/// Lines and triangles are handed to the legacy text writer.
class WbWriterVtkBinary final : public WbWriter
{
public:
    // Built on first use and kept until the program ends; the pointer is not the caller's to
    // delete.
    static WbWriterVtkBinary *getInstance()
    {
        static WbWriterVtkBinary instance;
        return &instance;
    }

    std::string getClassObjectTypeID() override { return "WbWriterVtkBinary"; }
    // Not used for lines and triangles, whose files get the extension of the text writer.
    std::string getFileExtension() override { return ".bin.vtk"; }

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
    // The file holds the node arrays first and the cell arrays after them. A wrong length in a
    // cell array is found only after the node arrays have been written.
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
    // Takes the cells as UbTupleInt8. The using line above keeps the base overloads of this name
    // visible.
    std::string writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                      const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                      const Data &nodedata);

private:
    WbWriterVtkBinary() = default;
};
