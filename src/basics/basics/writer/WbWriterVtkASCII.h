/*
 * Declares the writer for legacy VTK text files, used through a shared instance. Each write method
 * takes the node coordinates, the cells as tuples of node indices and, where its name says so,
 * data arrays with their names; it returns the name of the file it wrote. Names and arrays are
 * matched by position.
 */
#pragma once

#include "basics/writer/WbWriter.h"

/// Legacy VTK text files, version 4.0, unstructured grid (".ascii.vtk").
class WbWriterVtkASCII final : public WbWriter
{
public:
    // The instance is built on the first call and lives until the program ends; callers must not
    // delete the pointer.
    static WbWriterVtkASCII *getInstance()
    {
        static WbWriterVtkASCII instance;
        return &instance;
    }

    std::string getClassObjectTypeID() override { return "WbWriterVtkASCII"; }
    // Appended to the file name by each write method, so callers pass the name without it: "grid"
    // gives grid.ascii.vtk.
    std::string getFileExtension() override { return ".ascii.vtk"; }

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
    // Node values and cell values have separate name lists; neither list may be longer than its
    // data, or the call throws before opening the file.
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
    // Declaring this overload would hide those of the base class; the using line above keeps them
    // callable through this type.
    std::string writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                      const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                      const Data &nodedata);

    /// A data name as one token of a legacy file: blanks (and '%') percent-encoded, which VTK decodes.
    static std::string legacyName(const std::string &name);

private:
    // Private, so that code outside the class goes through getInstance.
    WbWriterVtkASCII() = default;
};
