/*
 * Writes meshes of lines, triangles, quads or octs as legacy VTK text files, with optional values
 * at nodes or cells. Every public write method appends the extension, picks the cell type number
 * and hands its arguments to one template, which returns the full file name. That template checks
 * the data, opens the file, then writes points, cells, cell types and attribute sections in that
 * order. Names of data arrays pass through legacyName so that each stays a single token.
 */
#include "basics/writer/WbWriterVtkASCII.h"

#include <fstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/writer/WbTextBuffer.h"
#include "basics/writer/WbWriterCells.h"

namespace
{
// One attribute section, in which names[i] labels the array data[i]. The pointers are borrowed
// from the caller's arguments, which outlive the write call.
struct Block {
    const char *header; // "POINT_DATA " or "CELL_DATA "
    const WbWriter::Names *names;
    const WbWriter::Data *data;
};

// Cell is deduced from the vector and selects the index count and order; typeLine is the text
// repeated once per cell under CELL_TYPES. An empty block list gives a file with geometry only.
// Throws UbException when a block has too few arrays or the file can't be opened.
template <class Cell>
std::string write(const char *op, const std::string &name, const WbWriter::Nodes &nodes, const std::vector<Cell> &cells,
                  const char *typeLine, std::initializer_list<Block> blocks)
{
    using Kind = WbWriterCells::Vtk<Cell>;
    // Checked before the file is opened, because the loop further down indexes data by name
    // number. Three names with two arrays throw here; surplus arrays are ignored.
    for (const Block &b : blocks)
        if (b.data->size() < b.names->size())
            throw UbException(UB_EXARGS, "fewer data arrays than data names for " + name);

    UBLOG(logDEBUG1, "WbWriterVtkASCII::" << op << " to " << name << " - start");
    std::ofstream out;
    if (!WbWriter::openOutputFile(out, name, std::ios_base::out))
        throw UbException(UB_EXARGS, "couldn't open file " + name);
    {
        // The inner scope destroys the buffer before closeOutputFile gets the stream.
        WbTextBuffer t(out);
        t << "# vtk DataFile Version 4.0\nGeoFile\nASCII\nDATASET UNSTRUCTURED_GRID\n";
        t << "POINTS " << static_cast<int>(nodes.size()) << " float\n";
        // coordinates keep every digit of their single precision
        for (const auto &n : nodes) {
            t.coord(val<1>(n)) << ' ';
            t.coord(val<2>(n)) << ' ';
            t.coord(val<3>(n)) << " \n";
        }
        const int C = static_cast<int>(cells.size());
        // The second number counts all integers that follow: each cell has its index count plus K
        // indices, so two octs give 2 * 9 = 18.
        t << "\nCELLS " << C << ' ' << (Kind::K + 1) * C << '\n';
        // Sized for an oct, the largest cell; smaller cells use the first K slots.
        int32_t idx[8];
        for (const auto &c : cells) {
            Kind::order(c, idx);
            t << Kind::K << ' ';
            for (int k = 0; k < Kind::K; ++k) t << idx[k] << ' ';
            t << '\n';
        }
        t << "\nCELL_TYPES " << C << '\n';
        for (int c = 0; c < C; ++c) t << typeLine << '\n';
        t << '\n';
        for (const Block &b : blocks) {
            // The first letter tells the two headers apart and picks the count: one oct with eight
            // nodes gives POINT_DATA 8 or CELL_DATA 1.
            const bool point = b.header[0] == 'P';
            t << b.header << static_cast<int>(point ? nodes.size() : cells.size()) << '\n';
            for (std::size_t s = 0; s < b.names->size(); ++s) {
                t << "SCALARS " << WbWriterVtkASCII::legacyName((*b.names)[s]) << " float 1 \n LOOKUP_TABLE default \n";
                for (double v : (*b.data)[s]) t << v << '\n';
                t << '\n';
            }
        }
    }
    WbWriter::closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterVtkASCII::" << op << " to " << name << " - end");
    return name;
}
} // namespace

// Goes through the name byte by byte, and characters other than blanks and '%' pass unchanged: "a
// b" becomes a%20b.
std::string WbWriterVtkASCII::legacyName(const std::string &name)
{
    std::string r;
    for (char c : name) {
        // The percent sign itself is encoded so that decoding is unambiguous: a name holding the
        // literal text %20 becomes %2520 and decodes to %20 again.
        if (c == '%')
            r += "%25";
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            r += (c == ' ' ? "%20" : c == '\t' ? "%09" : c == '\n' ? "%0A" : "%0D");
        else
            r += c;
    }
    // With no characters at all the SCALARS line would lose its name field and a reader would take
    // float for the name, so one encoded blank fills the gap.
    return r.empty() ? "%20" : r;
}

std::string WbWriterVtkASCII::writeLines(const std::string &filename, const Nodes &nodes,
                                         const std::vector<UbTupleInt2> &lines)
{
    return write("writeLines", filename + getFileExtension(), nodes, lines, "3", {});
}
std::string WbWriterVtkASCII::writeTriangles(const std::string &filename, const Nodes &nodes,
                                             const std::vector<UbTupleInt3> &triangles)
{
    return write("writeTriangles", filename + getFileExtension(), nodes, triangles, "5", {});
}
std::string WbWriterVtkASCII::writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                         const std::vector<UbTupleInt3> &cells, const Names &datanames,
                                                         const Data &nodedata)
{
    return write("writeTrianglesWithNodeData", filename + getFileExtension(), nodes, cells, "5",
                 { Block{ "POINT_DATA ", &datanames, &nodedata } });
}
std::string WbWriterVtkASCII::writeQuads(const std::string &filename, const Nodes &nodes,
                                         const std::vector<UbTupleInt4> &cells)
{
    return write("writeQuads", filename + getFileExtension(), nodes, cells, "8", {});
}
std::string WbWriterVtkASCII::writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                     const Data &nodedata)
{
    return write("writeQuadsWithNodeData", filename + getFileExtension(), nodes, cells, "8",
                 { Block{ "POINT_DATA ", &datanames, &nodedata } });
}
std::string WbWriterVtkASCII::writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                     const Data &celldata)
{
    return write("writeQuadsWithCellData", filename + getFileExtension(), nodes, cells, "8",
                 { Block{ "CELL_DATA ", &datanames, &celldata } });
}
std::string WbWriterVtkASCII::writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                                            const std::vector<UbTupleInt4> &cells,
                                                            const Names &nodedatanames, const Data &nodedata,
                                                            const Names &celldatanames, const Data &celldata)
{
    // Order in the list is order in the file: node values come first, then cell values.
    return write(
        "writeQuadsWithNodeAndCellData", filename + getFileExtension(), nodes, cells, "8",
        { Block{ "POINT_DATA ", &nodedatanames, &nodedata }, Block{ "CELL_DATA ", &celldatanames, &celldata } });
}
std::string WbWriterVtkASCII::writeOcts(const std::string &filename, const Nodes &nodes,
                                        const std::vector<UbTupleInt8> &cells)
{
    return write("writeOcts", filename + getFileExtension(), nodes, cells, "11", {});
}
std::string WbWriterVtkASCII::writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                                    const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                    const Data &celldata)
{
    // The type text has a trailing blank here, which only adds whitespace to each CELL_TYPES line.
    return write("writeOctsWithCellData", filename + getFileExtension(), nodes, cells, "11 ",
                 { Block{ "CELL_DATA ", &datanames, &celldata } });
}
std::string WbWriterVtkASCII::writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                    const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                    const Data &nodedata)
{
    return write("writeOctsWithNodeData", filename + getFileExtension(), nodes, cells, "11",
                 { Block{ "POINT_DATA ", &datanames, &nodedata } });
}
