#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "basics/objects/ObCreator.h"
#include "basics/objects/ObFactory.h"
#include "basics/objects/ObSingletonCreatorImpl.h"
#include "basics/utilities/UbTuple.h"

/// Visualisation writer interface. Every operation takes a file name without extension,
/// appends the writer's own extension, writes one complete file and returns the name written.
/// Operations a writer does not provide throw "not implemented for " and its type name.
class WbWriter
{
public:
    using Nodes       = std::vector<UbTupleFloat3>;
    using NodesDouble = std::vector<UbTupleDouble3>;
    using Names       = std::vector<std::string>;
    using Data        = std::vector<std::vector<double>>;

    virtual std::string getClassObjectTypeID() = 0;
    virtual ~WbWriter()                        = default;
    virtual std::string getFileExtension()     = 0;

    virtual std::string writeNodes(const std::string &filename, const Nodes &nodes);
    virtual std::string writeNodesWithNodeData(const std::string &filename, const Nodes &nodes, const Names &datanames,
                                               const Data &nodedata);
    virtual std::string writeNodesWithNodeDataDouble(const std::string &filename, const NodesDouble &nodes,
                                                     const Names &datanames, const Data &nodedata);
    virtual std::string writeLines(const std::string &filename, const Nodes &nodes,
                                   const std::vector<UbTupleInt2> &lines);
    virtual std::string writeLinesWithNodeData(const std::string &filename, const Nodes &nodes,
                                               const std::vector<UbTupleInt2> &lines);
    virtual std::string writeTriangles(const std::string &filename, const Nodes &nodes,
                                       const std::vector<UbTupleInt3> &triangles);
    virtual std::string writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                   const std::vector<UbTupleInt3> &cells, const Names &datanames,
                                                   const Data &nodedata);
    virtual std::string writeQuads(const std::string &filename, const Nodes &nodes,
                                   const std::vector<UbTupleInt4> &cells);
    virtual std::string writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                               const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                               const Data &nodedata);
    virtual std::string writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                               const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                               const Data &celldata);
    virtual std::string writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                                      const std::vector<UbTupleInt4> &cells, const Names &nodedatanames,
                                                      const Data &nodedata, const Names &celldatanames,
                                                      const Data &celldata);
    virtual std::string writeOcts(const std::string &filename, const Nodes &nodes,
                                  const std::vector<UbTupleInt8> &cells);
    virtual std::string writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                              const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                              const Data &celldata);
    virtual std::string writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                              const std::vector<UbTupleUInt8> &cells, const Names &datanames,
                                              const Data &nodedata);

    /// Opens the output file; when that fails, creates the file's directory (3 attempts)
    /// and tries once more. Returns whether the file is open.
    static bool openOutputFile(std::ofstream &out, const std::string &name, std::ios_base::openmode mode);

    /// Flushes and closes the file; a stream in error state throws.
    static void closeOutputFile(std::ofstream &out, const std::string &name);

    /// Each data array must hold one value per node (or cell), and every name needs its array.
    static void checkDataSizes(const Names &names, const Data &data, std::size_t count, const char *what);

    /// Text safe inside an XML attribute value.
    static std::string xmlEscape(const std::string &s);

    /// Text that cannot end an XML comment early (no "--" inside).
    static std::string xmlCommentSafe(std::string s);

protected:
    WbWriter() = default;

private:
    [[noreturn]] void notImplemented() const;
};

using WbWriterFactory = ObFactory<WbWriter, ObCreator<WbWriter>>;

/// Registers writer W in the writer registry (first registration of a name stays).
template <class W>
inline bool registerWbWriter()
{
    return WbWriterFactory::getInstance()->addObCreator(ObSingletonCreatorImpl<W, WbWriter>::getInstance());
}
