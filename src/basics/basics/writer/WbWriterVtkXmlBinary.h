/*
 * Declares the writer that stores meshes as binary VTK XML files and ties such files together. One
 * shared object, reached through getInstance, serves the callers; the class adds no per-object
 * data, so a call leaves nothing in it for the next one. Each mesh method takes a file name
 * without extension and returns the name it wrote. Where data is passed, names and arrays are
 * matched by position, and the method decides whether node values are stored as Float64 or
 * Float32, which a parallel file over the pieces must repeat.
 */
#pragma once

#include <string>
#include <vector>

#include "basics/writer/WbWriter.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"

/// VTK XML unstructured grids in raw appended binary format (".bin.vtu"), with the collection (".pvd")
/// and parallel (".pvtu") files that join pieces and time steps.
class WbWriterVtkXmlBinary final : public WbWriter
{
public:
    // The object is created on the first call, and C++ guarantees that this happens once even when
    // several threads arrive together. It has static lifetime, so callers must not delete the
    // pointer.
    static WbWriterVtkXmlBinary *getInstance()
    {
        static WbWriterVtkXmlBinary instance;
        return &instance;
    }

    /// Closing text of a collection file.
    inline static const std::string pvdEndTag = "   </Collection>\n</VTKFile>";

    std::string getClassObjectTypeID() override { return "WbWriterVtkXmlBinary"; }
    // The mesh methods append this to the name they get. A name that already ends in ".bin.vtu"
    // would receive the ending twice.
    std::string getFileExtension() override { return ".bin.vtu"; }

    std::string writeCollection(const std::string &filename, const std::vector<std::string> &filenames,
                                const double &timestep, const bool &sepGroups);
    std::string addFilesToCollection(const std::string &filename, const std::vector<std::string> &filenames,
                                     const double &timestep, const bool &sepGroups);
    /// Parallel file over pieces whose point arrays are all Float64 (nodes with double data, octs
    /// with node data).
    std::string writeParallelFile(const std::string &filename, std::vector<std::string> &pieceSources,
                                  std::vector<std::string> &pointDataNames, std::vector<std::string> &cellDataNames);
    /// Parallel file declaring point array i as pointDataTypes[i] ("Float32" or "Float64"): the
    /// type the pieces carry (Float32 from nodes, lines, triangles and quads with node data).
    std::string writeParallelFile(const std::string &filename, const std::vector<std::string> &pieceSources,
                                  const std::vector<std::string> &pointDataNames,
                                  const std::vector<std::string> &pointDataTypes,
                                  const std::vector<std::string> &cellDataNames);

    std::string writeNodes(const std::string &filename, const Nodes &nodes) override;
    // nodedata[i] belongs to datanames[i] and holds one value per node. The values are stored as
    // Float64.
    std::string writeNodesWithNodeData(const std::string &filename, const Nodes &nodes, const Names &datanames,
                                       const Data &nodedata) override;
    std::string writeLines(const std::string &filename, const Nodes &nodes,
                           const std::vector<UbTupleInt2> &lines) override;
    using WbWriter::writeLinesWithNodeData;
    // The using-declaration above keeps the base class overloads of this name visible; without it,
    // this declaration would hide them for calls made through this class. Node values are stored
    // as Float32.
    std::string writeLinesWithNodeData(const std::string &filename, const Nodes &nodes,
                                       const std::vector<UbTupleInt2> &lines, const Names &datanames,
                                       const Data &nodedata);
    std::string writeTriangles(const std::string &filename, const Nodes &nodes,
                               const std::vector<UbTupleInt3> &triangles) override;
    // Node values are given in the precision of Data but stored as Float32, so digits beyond
    // single precision are lost.
    std::string writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                           const std::vector<UbTupleInt3> &cells, const Names &datanames,
                                           const Data &nodedata) override;
    std::string writeQuads(const std::string &filename, const Nodes &nodes,
                           const std::vector<UbTupleInt4> &cells) override;
    std::string writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                       const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                       const Data &nodedata) override;
    // celldata[i] holds one value per quad, in the order of cells, and is stored as Float32.
    std::string writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                       const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                       const Data &celldata) override;
    // The node arrays and the cell arrays have separate name lists, which need not be equally
    // long. Both kinds are stored as Float32.
    std::string writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                              const std::vector<UbTupleInt4> &cells, const Names &nodedatanames,
                                              const Data &nodedata, const Names &celldatanames,
                                              const Data &celldata) override;
    std::string writeOcts(const std::string &filename, const Nodes &nodes,
                          const std::vector<UbTupleInt8> &cells) override;
    std::string writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                      const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                      const Data &celldata) override;
    // Takes unsigned index tuples, unlike the other two hexahedron methods, so the same cell
    // vector can't be passed to all three. Node values are stored as Float64.
    std::string writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                      const std::vector<UbTupleUInt8> &cells, const Names &datanames,
                                      const Data &nodedata) override;

    /// XML comment with the build information that heads files of hexahedra with node data.
    static std::string getHeaderTag();

private:
    // Private, so that outside code can't construct a fresh writer and goes through getInstance.
    WbWriterVtkXmlBinary() = default;
};
