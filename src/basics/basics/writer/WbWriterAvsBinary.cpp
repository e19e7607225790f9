/*
 * Writes line, triangle, quad and oct meshes in the binary UCD layout. Every method follows the
 * same path: build the full name, wrap any names and values in a DataBlock, and let
 * WbAvsUcdBinary::writeFile produce the file and the returned name. The methods differ in the cell
 * tuple, the two numbers that go with it, the data slots they fill and the failure text. They
 * share no state beyond the constants below.
 */
#include "basics/writer/WbWriterAvsBinary.h"

#include "basics/writer/WbAvsUcdWriting.h"

namespace
{
using WbAvsUcdBinary::DataBlock;
// Passed as the first argument of each writeFile call to tell it which writer is at work.
constexpr const char *W      = "WbWriterAvsBinary";
// Starts with a space because it is appended directly to a file name. As a namespace-scope string
// it is built during static initialisation, so files should be written after that phase.
const std::string notWritten = " konnte nicht geschrieben werden";
// Ends with a space so the file name can follow. For a file called x the joined text reads
// "write_OutputFile-UCD File x konnte nicht geschrieben werden".
const std::string ucdFile    = "write_OutputFile-UCD File ";
} // namespace

std::string WbWriterAvsBinary::writeLines(const std::string &filename, const Nodes &nodes,
                                          const std::vector<UbTupleInt2> &lines)
{
    const std::string name = filename + getFileExtension();
    // The first number after the cells is the corner count of the tuple, 2 for a line. It must
    // change together with the tuple type and with the number after it, which is 1 for lines, 2
    // for triangles, 3 for quads and 7 for octs throughout this file.
    return WbAvsUcdBinary::writeFile(W, "writeLines", name, nodes, lines, 2, 1, nullptr, nullptr, name + notWritten);
}
std::string WbWriterAvsBinary::writeTriangles(const std::string &filename, const Nodes &nodes,
                                              const std::vector<UbTupleInt3> &triangles)
{
    const std::string name = filename + getFileExtension();
    return WbAvsUcdBinary::writeFile(W, "writeTriangles", name, nodes, triangles, 3, 2, nullptr, nullptr,
                                     name + notWritten);
}
std::string WbWriterAvsBinary::writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                          const std::vector<UbTupleInt3> &cells, const Names &datanames,
                                                          const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    // Stores pointers to the arguments instead of copying them. That suffices because the block is
    // used within this call alone.
    const DataBlock d{ &datanames, &nodedata };
    // The node data slot comes first and the cell data slot second; null marks the one this
    // operation does not use.
    return WbAvsUcdBinary::writeFile(W, "writeTrianglesWithNodeData", name, nodes, cells, 3, 2, &d, nullptr,
                                     ucdFile + name + notWritten);
}
std::string WbWriterAvsBinary::writeQuads(const std::string &filename, const Nodes &nodes,
                                          const std::vector<UbTupleInt4> &cells)
{
    const std::string name = filename + getFileExtension();
    // Plain quads leave both data slots null.
    return WbAvsUcdBinary::writeFile(W, "writeQuads", name, nodes, cells, 4, 3, nullptr, nullptr, name + notWritten);
}
std::string WbWriterAvsBinary::writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                      const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                      const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    const DataBlock d{ &datanames, &nodedata };
    return WbAvsUcdBinary::writeFile(W, "writeQuadsWithNodeData", name, nodes, cells, 4, 3, &d, nullptr,
                                     ucdFile + name + notWritten);
}
std::string WbWriterAvsBinary::writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                                      const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                      const Data &celldata)
{
    const std::string name = filename + getFileExtension();
    const DataBlock d{ &datanames, &celldata };
    // Here the block sits in the second slot, so its arrays are indexed by quad. Moving it to the
    // first slot would turn the values into node data.
    return WbAvsUcdBinary::writeFile(W, "writeQuadsWithCellData", name, nodes, cells, 4, 3, nullptr, &d,
                                     name + notWritten);
}
std::string WbWriterAvsBinary::writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                                             const std::vector<UbTupleInt4> &cells,
                                                             const Names &nodedatanames, const Data &nodedata,
                                                             const Names &celldatanames, const Data &celldata)
{
    const std::string name = filename + getFileExtension();
    // Each block pairs a list of names with its own arrays. Node arrays are sized by nodes and
    // cell arrays by cells, so the pairs must not be mixed.
    const DataBlock n{ &nodedatanames, &nodedata }, c{ &celldatanames, &celldata };
    return WbAvsUcdBinary::writeFile(W, "writeQuadsWithNodeAndCellData", name, nodes, cells, 4, 3, &n, &c,
                                     name + notWritten);
}
std::string WbWriterAvsBinary::writeOcts(const std::string &filename, const Nodes &nodes,
                                         const std::vector<UbTupleInt8> &cells)
{
    const std::string name = filename + getFileExtension();
    // The oct methods pass a fixed failure text without the file name.
    return WbAvsUcdBinary::writeFile(W, "writeOcts", name, nodes, cells, 8, 7, nullptr, nullptr,
                                     "file konnte nicht geschrieben werden");
}
std::string WbWriterAvsBinary::writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                     const Data &celldata)
{
    const std::string name = filename + getFileExtension();
    const DataBlock d{ &datanames, &celldata };
    return WbAvsUcdBinary::writeFile(W, "writeOctsWithCellData", name, nodes, cells, 8, 7, nullptr, &d,
                                     "file konnte nicht geschrieben werden");
}
std::string WbWriterAvsBinary::writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                     const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    const DataBlock d{ &datanames, &nodedata };
    // The closing true is passed for octs with node data alone; the other calls here rely on the
    // parameter's default.
    return WbAvsUcdBinary::writeFile(W, "writeOctsWithNodeData", name, nodes, cells, 8, 7, &d, nullptr,
                                     "file konnte nicht geschrieben werden", true);
}
