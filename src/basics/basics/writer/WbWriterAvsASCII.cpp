/*
 * Turns line, triangle, quad and oct meshes into UCD files for AVS. The public methods add the
 * extension to the given name, then pass the mesh to one of two back ends: writeText below for
 * plain lines and triangles, WbAvsUcdBinary::writeFile for the rest. Names and values travel
 * together as a DataBlock, with a null pointer where an operation has no node data or no cell
 * data. Nothing is kept between calls, so the calls may come in any order.
 */
#include "basics/writer/WbWriterAvsASCII.h"

#include <fstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/writer/WbAvsUcdWriting.h"
#include "basics/writer/WbTextBuffer.h"

namespace
{
using WbAvsUcdBinary::DataBlock;
// Prefix of the log lines in writeText and first argument of the writeFile calls, so both back
// ends work under the same writer name.
constexpr const char *W = "WbWriterAvsASCII";

// UCD text layout: comment, counts, numbered nodes, numbered cells with material 2.
template <class Cell>
std::string writeText(const char *op, const std::string &name, const WbWriter::Nodes &nodes,
                      const std::vector<Cell> &cells, int K, const char *kind, const std::string &failure)
{
    UBLOG(logDEBUG1, W << "::" << op << " to " << name << " - start");
    std::ofstream out;
    // The caller supplies the whole exception text in failure, and it is used for a failed open. A
    // stream that goes bad while writing is reported later by closeOutputFile.
    if (!WbWriter::openOutputFile(out, name, std::ios_base::out)) throw UbException(UB_EXARGS, failure);
    {
        // The inner block ends the buffer's life before closeOutputFile runs, so the buffer never
        // refers to a stream that is already closed.
        WbTextBuffer t(out);
        t << "# UCD-File created by WbWriterAvsASCII\n";
        // Three nodes and one triangle give "3 1 0 0 0 ". The zeros announce that no data is
        // attached, which matches a body made of nodes and cells alone. Both counts are narrowed
        // to int, so they have to fit in one.
        t << static_cast<int>(nodes.size()) << ' ' << static_cast<int>(cells.size()) << " 0 0 0 \n";
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            // Numbering in the file starts at 1, so nodes[0] is written as node 1. The corner
            // numbers in the cell lines depend on this.
            t << static_cast<int>(n + 1) << ' ';
            t.coord(val<1>(nodes[n])) << ' ';
            t.coord(val<2>(nodes[n])) << ' ';
            t.coord(val<3>(nodes[n])) << " \n";
        }
        // Room for the largest tuple, an oct. tupleOrder fills as many entries as the tuple has,
        // so K must match Cell: a larger K would print unset entries, a smaller one would drop
        // corners.
        int32_t idx[8];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            WbWriterCells::tupleOrder(cells[c], idx);
            // The kind text brings its own spaces, the material and the cell word. A first
            // triangle (0, 1, 2) with kind " 2 tri " becomes "1 2 tri 1 2 3 ", each corner raised
            // by one to match the node numbers above.
            t << static_cast<int>(c + 1) << kind;
            for (int k = 0; k < K; ++k) t << idx[k] + 1 << ' ';
            t << '\n';
        }
    }
    // Closing comes before the name is returned, so a caller that receives a name knows the stream
    // reported no error.
    WbWriter::closeOutputFile(out, name);
    UBLOG(logDEBUG1, W << "::" << op << " to " << name << " - end");
    return name;
}
} // namespace

std::string WbWriterAvsASCII::writeLines(const std::string &filename, const Nodes &nodes,
                                         const std::vector<UbTupleInt2> &lines)
{
    const std::string name = filename + getFileExtension();
    // The 2 and the word "line" both have to agree with UbTupleInt2. An empty lines vector still
    // gives a file with the header and the nodes.
    return writeText("writeLines", name, nodes, lines, 2, " 2 line ", name + " konnte nicht geschrieben werden");
}
std::string WbWriterAvsASCII::writeTriangles(const std::string &filename, const Nodes &nodes,
                                             const std::vector<UbTupleInt3> &triangles)
{
    const std::string name = filename + getFileExtension();
    return writeText("writeTriangles", name, nodes, triangles, 3, " 2 tri ",
                     "file konnte nicht geschrieben werden " + name);
}
std::string WbWriterAvsASCII::writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                         const std::vector<UbTupleInt3> &cells, const Names &datanames,
                                                         const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    // Holds the addresses of the caller's vectors, so both must outlive the writeFile call, as
    // reference parameters do here.
    const DataBlock d{ &datanames, &nodedata };
    // Adding node data moves triangles from the text layout to the binary one, although the
    // extension stays the same.
    return WbAvsUcdBinary::writeFile(W, "writeTrianglesWithNodeData", name, nodes, cells, 3, 2, &d, nullptr,
                                     "write_OutputFile-UCD File " + name + " konnte nicht geschrieben werden");
}
std::string WbWriterAvsASCII::writeQuads(const std::string &filename, const Nodes &nodes,
                                         const std::vector<UbTupleInt4> &cells)
{
    const std::string name = filename + getFileExtension();
    return WbAvsUcdBinary::writeFile(W, "writeQuads", name, nodes, cells, 4, 3, nullptr, nullptr,
                                     "couldn't open file " + name);
}
std::string WbWriterAvsASCII::writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                     const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    const DataBlock d{ &datanames, &nodedata };
    return WbAvsUcdBinary::writeFile(W, "writeQuadsWithNodeData", name, nodes, cells, 4, 3, &d, nullptr,
                                     "write UCD File " + name + " konnte nicht geschrieben werden");
}
std::string WbWriterAvsASCII::writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                     const Data &celldata)
{
    const std::string name = filename + getFileExtension();
    // Cell data needs one value per quad, not one per node.
    const DataBlock d{ &datanames, &celldata };
    return WbAvsUcdBinary::writeFile(W, "writeQuadsWithCellData", name, nodes, cells, 4, 3, nullptr, &d,
                                     "write_OutputFile-UCD File  " + name + " konnte nicht geschrieben werden");
}
std::string WbWriterAvsASCII::writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                                            const std::vector<UbTupleInt4> &cells,
                                                            const Names &nodedatanames, const Data &nodedata,
                                                            const Names &celldatanames, const Data &celldata)
{
    const std::string name = filename + getFileExtension();
    // Both blocks have the same type, so the compiler would accept them swapped. The node block
    // goes first and the cell block second.
    const DataBlock n{ &nodedatanames, &nodedata }, c{ &celldatanames, &celldata };
    return WbAvsUcdBinary::writeFile(W, "writeQuadsWithNodeAndCellData", name, nodes, cells, 4, 3, &n, &c,
                                     "write_OutputFile-UCD File  " + name + " konnte nicht geschrieben werden");
}
std::string WbWriterAvsASCII::writeOcts(const std::string &filename, const Nodes &nodes,
                                        const std::vector<UbTupleInt8> &cells)
{
    const std::string name = filename + getFileExtension();
    return WbAvsUcdBinary::writeFile(W, "writeOcts", name, nodes, cells, 8, 7, nullptr, nullptr,
                                     "file konnte nicht geschrieben werden " + name);
}
std::string WbWriterAvsASCII::writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                                    const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                    const Data &celldata)
{
    const std::string name = filename + getFileExtension();
    const DataBlock d{ &datanames, &celldata };
    return WbAvsUcdBinary::writeFile(W, "writeOctsWithCellData", name, nodes, cells, 8, 7, nullptr, &d,
                                     "file konnte nicht geschrieben werden " + name);
}
std::string WbWriterAvsASCII::writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                    const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                    const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    const DataBlock d{ &datanames, &nodedata };
    // This call ends with an extra true, which the other writeFile calls in this file leave at its
    // default. Keep it when copying or merging the oct methods.
    return WbAvsUcdBinary::writeFile(W, "writeOctsWithNodeData", name, nodes, cells, 8, 7, &d, nullptr,
                                     "file konnte nicht geschrieben werden " + name, true);
}
