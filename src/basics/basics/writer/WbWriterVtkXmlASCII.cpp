/*
 * Writes VTK XML files for unstructured grids in which all arrays are plain text, and passes
 * collection and parallel files on to WbVtkXmlFiles. Most public methods append the extension,
 * choose a style, list their data sections and call writeFile. That checks the sections, opens the
 * file and runs writeBody, writeSection for each section and writeTail in this order, because
 * writeBody leaves tags open that writeTail closes. writeOctsWithNodeData follows the same path by
 * itself, as its data section is laid out differently. Styles change whitespace and declared
 * number types, not the structure.
 */
#include "basics/writer/WbWriterVtkXmlASCII.h"

#include <fstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/writer/WbTextBuffer.h"
#include "basics/writer/WbVtkXmlFiles.h"
#include "basics/writer/WbWriterCells.h"

namespace
{
// Takes the place of a cell list when there is one cell per node: only the count is needed, as
// writeCells derives the indices from the cell number.
struct VertexCells {
    std::size_t n;
    std::size_t size() const { return n; }
};

// Chooses between two sets of indentation widths; it has no effect on the data.
enum class Layout { Flat, Indented };

// What differs between files of the same structure. The two separators have to be whitespace,
// because nothing else is written between one point or cell and the next.
struct Style {
    Layout layout;
    const char *pointsType;
    const char *afterX3;
    const char *afterCell;
    // Declared type of the offsets array only; connectivity is declared Int32 whatever the style.
    const char *offsetsType;
};

// One PointData or CellData element, in which names[i] labels data[i]. It holds pointers to the
// caller's arguments, so it must not outlive the call that receives them.
struct Section {
    const char *element; // "PointData" or "CellData"
    const char *scalars;
    const char *type;
    const WbWriter::Names *names;
    const WbWriter::Data *data;
};

template <class NodeVec>
void writeCoordinates(WbTextBuffer &b, const NodeVec &nodes, const char *afterX3)
{
    for (const auto &n : nodes) {
        b << static_cast<double>(val<1>(n)) << ' ' << static_cast<double>(val<2>(n)) << ' '
          << static_cast<double>(val<3>(n)) << afterX3;
    }
}

// Writes the three arrays from which VTK rebuilds the cells: connectivity lists the node indices
// of all cells in a row, offsets tells where each cell ends in that list, and types gives each
// cell's shape. Cell can't be deduced and has to be named by the caller.
template <class Cell, class CellVec>
void writeCells(WbTextBuffer &b, const CellVec &cells, const Style &s, int connIndent, int otherIndent, int tagIndent)
{
    using Kind          = WbWriterCells::Vtk<Cell>;
    const std::size_t C = cells.size();
    b.blanks(tagIndent);
    b << "<DataArray type=\"Int32\" Name=\"connectivity\" format=\"ascii\">\n";
    b.blanks(connIndent);
    // Eight slots hold the largest cell, an oct; the element type is the one that Kind declares
    // for its indices.
    typename Kind::Index idx[8];
    for (std::size_t c = 0; c < C; ++c) {
        // VertexCells has no operator[], so the indexing branch must be discarded at compile time;
        // a plain if would not compile for it.
        if constexpr (std::is_same_v<Cell, std::size_t>)
            Kind::order(c, idx);
        else
            Kind::order(cells[c], idx);
        for (int k = 0; k < Kind::K; ++k) {
            b << idx[k];
            // No blank after the last index, as afterCell supplies the separator.
            if (k + 1 < Kind::K) b << ' ';
        }
        b << s.afterCell;
    }
    b << '\n';
    // Flat files use uneven widths from tag to tag; this is whitespace around elements and doesn't
    // change what is read.
    b.blanks(s.layout == Layout::Indented ? 12 : 6);
    b << "</DataArray>\n";
    b.blanks(s.layout == Layout::Indented ? 12 : 9);
    b << "<DataArray type=\"" << s.offsetsType << "\" Name=\"offsets\" format=\"ascii\">\n";
    b.blanks(otherIndent);
    // Offsets are end positions, so the first is K and not 0: three quads give 4 8 12. The product
    // is formed in long long.
    for (std::size_t c = 1; c <= C; ++c) b << static_cast<long long>(c) * Kind::K << ' ';
    b << '\n';
    b.blanks(s.layout == Layout::Indented ? 12 : 9);
    b << "</DataArray>\n";
    b.blanks(s.layout == Layout::Indented ? 12 : 6);
    b << "<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
    b.blanks(otherIndent);
    for (std::size_t c = 0; c < C; ++c) b << Kind::type << ' ';
    b << '\n';
    b.blanks(s.layout == Layout::Indented ? 12 : 6);
    b << "</DataArray>\n";
}

// Writes the opening tags, the points and the cells, and leaves VTKFile, UnstructuredGrid and
// Piece open so that data sections can follow inside Piece. writeTail must be called afterwards.
template <class Cell, class NodeVec, class CellVec>
void writeBody(WbTextBuffer &b, const NodeVec &nodes, const CellVec &cells, const Style &s)
{
    const bool ind = s.layout == Layout::Indented;
    b << "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\" >\n";
    b << "   <UnstructuredGrid>\n";
    b << "      <Piece NumberOfPoints=\"" << nodes.size() << "\"\tNumberOfCells=\"" << cells.size() << "\">   \n";
    b.blanks(ind ? 9 : 6);
    b << "<Points>\n";
    b.blanks(ind ? 12 : 9);
    b << "<DataArray type=\"" << s.pointsType << "\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    b.blanks(ind ? 15 : 0);
    writeCoordinates(b, nodes, s.afterX3);
    b << '\n';
    b.blanks(ind ? 12 : 9);
    b << "</DataArray>\n";
    b.blanks(ind ? 9 : 6);
    b << "</Points>\n";
    b.blanks(ind ? 9 : 6);
    b << "<Cells>\n";
    writeCells<Cell>(b, cells, s, ind ? 14 : 0, ind ? 14 : 0, ind ? 12 : 9);
    b.blanks(ind ? 9 : 6);
    b << "</Cells>\n";
}

// Belongs between writeBody and writeTail and needs at least as many arrays as names, since it
// indexes data by name number. With no names it writes an empty element.
void writeSection(WbTextBuffer &b, const Section &sec)
{
    b.blanks(9);
    b << '<' << sec.element << " Scalars=\"" << sec.scalars << "\"> \n";
    for (std::size_t i = 0; i < sec.names->size(); ++i) {
        b.blanks(11);
        // The name sits inside a quoted attribute, where a quote or an ampersand would break the
        // XML, hence xmlEscape.
        b << "<DataArray type=\"" << sec.type << "\" Name=\"" << WbWriter::xmlEscape((*sec.names)[i])
          << "\" format=\"ascii\"> \n";
        for (double v : (*sec.data)[i]) b << v << ' ';
        b << '\n';
        b.blanks(10);
        b << "</DataArray>\n";
    }
    b.blanks(9);
    b << "</" << sec.element << ">\n";
}

// Closes the three elements that writeBody left open, innermost first.
void writeTail(WbTextBuffer &b)
{
    b << "      </Piece>\n";
    b << "   </UnstructuredGrid>\n";
    b << "</VTKFile>\n";
}
} // namespace

namespace
{
// Shared path of most methods below. Cell is named explicitly, since the container doesn't always
// reveal it: for plain nodes it is std::size_t with VertexCells. Returns the full file name and
// throws UbException if the file can't be opened.
template <class Cell, class NodeVec, class CellVec>
std::string writeFile(const char *op, const std::string &name, const NodeVec &nodes, const CellVec &cells,
                      const Style &style, std::initializer_list<Section> sections, int precision = 6)
{
    // Runs before the file is opened, so a throw from the check leaves an existing file as it was.
    for (const Section &sec : sections) {
        // Compared as std::string because == on two char pointers would compare addresses.
        const bool pointData = std::string(sec.element) == "PointData";
        WbWriter::checkDataSizes(*sec.names, *sec.data, pointData ? nodes.size() : cells.size(),
                                 pointData ? "node" : "cell");
    }
    UBLOG(logDEBUG1, "WbWriterVtkXmlASCII::" << op << " to " << name << " - start");
    std::ofstream out;
    if (!WbWriter::openOutputFile(out, name, std::ios_base::out))
        throw UbException(UB_EXARGS, "couldn't open file " + name);
    {
        WbTextBuffer b(out, precision);
        writeBody<Cell>(b, nodes, cells, style);
        for (const Section &sec : sections) writeSection(b, sec);
        writeTail(b);
    }
    WbWriter::closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterVtkXmlASCII::" << op << " to " << name << " - end");
    return name;
}

// Field order is layout, points type, separator after a point, separator after a cell, offsets
// type. The named styles differ in blanks only, except indentedDouble, which declares Float64
// points and Int64 offsets.
const Style flat{ Layout::Flat, "Float32", "   ", "  ", "Int32" };
const Style flatQuads{ Layout::Flat, "Float32", "   ", "   ", "Int32" };
const Style indented{ Layout::Indented, "Float32", "   ", "   ", "Int32" };
const Style indentedOctCells{ Layout::Indented, "Float32", "   ", "  ", "Int32" };
const Style indentedDouble{ Layout::Indented, "Float64", "   ", "   ", "Int64" };
} // namespace

std::string WbWriterVtkXmlASCII::writeNodes(const std::string &filename, const Nodes &nodes)
{
    // Passes a count in place of a cell list, so that the file has exactly as many cells as nodes.
    return writeFile<std::size_t>("writeNodes", filename + getFileExtension(), nodes, VertexCells{ nodes.size() }, flat,
                                  {});
}

std::string WbWriterVtkXmlASCII::writeNodesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                        const Names &datanames, const Data &nodedata)
{
    return writeFile<std::size_t>("writeNodesWithNodeData", filename + getFileExtension(), nodes,
                                  VertexCells{ nodes.size() }, indented,
                                  { Section{ "PointData", "Scalars", "Float32", &datanames, &nodedata } });
}

std::string WbWriterVtkXmlASCII::writeNodesWithNodeDataDouble(const std::string &filename, const NodesDouble &nodes,
                                                              const Names &datanames, const Data &nodedata)
{
    // Takes double coordinates and raises the buffer's precision argument from the default 6 to
    // 16; the data section is declared Float64 to match.
    return writeFile<std::size_t>("writeNodesWithNodeDataDouble", filename + getFileExtension(), nodes,
                                  VertexCells{ nodes.size() }, indentedDouble,
                                  { Section{ "PointData", "Scalars", "Float64", &datanames, &nodedata } }, 16);
}

std::string WbWriterVtkXmlASCII::writeLines(const std::string &filename, const Nodes &nodes,
                                            const std::vector<UbTupleInt2> &lines)
{
    return writeFile<UbTupleInt2>("writeLines", filename + getFileExtension(), nodes, lines, flat, {});
}

std::string WbWriterVtkXmlASCII::writeLinesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                        const std::vector<UbTupleInt2> &lines, const Names &datanames,
                                                        const Data &nodedata)
{
    return writeFile<UbTupleInt2>("writeLinesWithNodeData", filename + getFileExtension(), nodes, lines, flat,
                                  { Section{ "PointData", "Scalars", "Float32", &datanames, &nodedata } });
}

std::string WbWriterVtkXmlASCII::writeTriangles(const std::string &filename, const Nodes &nodes,
                                                const std::vector<UbTupleInt3> &triangles)
{
    return writeFile<UbTupleInt3>("writeTriangles", filename + getFileExtension(), nodes, triangles, flat, {});
}

std::string WbWriterVtkXmlASCII::writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                            const std::vector<UbTupleInt3> &cells,
                                                            const Names &datanames, const Data &nodedata)
{
    return writeFile<UbTupleInt3>("writeTrianglesWithNodeData", filename + getFileExtension(), nodes, cells, indented,
                                  { Section{ "PointData", "Scalars", "Float32", &datanames, &nodedata } });
}

std::string WbWriterVtkXmlASCII::writeQuads(const std::string &filename, const Nodes &nodes,
                                            const std::vector<UbTupleInt4> &cells)
{
    return writeFile<UbTupleInt4>("writeQuads", filename + getFileExtension(), nodes, cells, flatQuads, {});
}

std::string WbWriterVtkXmlASCII::writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                        const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                        const Data &nodedata)
{
    return writeFile<UbTupleInt4>("writeQuadsWithNodeData", filename + getFileExtension(), nodes, cells, indented,
                                  { Section{ "PointData", "Scalars", "Float32", &datanames, &nodedata } });
}

std::string WbWriterVtkXmlASCII::writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                                        const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                        const Data &celldata)
{
    return writeFile<UbTupleInt4>("writeQuadsWithCellData", filename + getFileExtension(), nodes, cells, indented,
                                  { Section{ "CellData", "Scalars", "Float32", &datanames, &celldata } });
}

std::string WbWriterVtkXmlASCII::writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                                               const std::vector<UbTupleInt4> &cells,
                                                               const Names &nodedatanames, const Data &nodedata,
                                                               const Names &celldatanames, const Data &celldata)
{
    // The sections carry different Scalars texts, PScalars for nodes and CScalars for cells, and
    // each is checked against its own count in writeFile.
    return writeFile<UbTupleInt4>("writeQuadsWithNodeAndCellData", filename + getFileExtension(), nodes, cells,
                                  indented,
                                  { Section{ "PointData", "PScalars", "Float32", &nodedatanames, &nodedata },
                                    Section{ "CellData", "CScalars", "Float32", &celldatanames, &celldata } });
}

std::string WbWriterVtkXmlASCII::writeOcts(const std::string &filename, const Nodes &nodes,
                                           const std::vector<UbTupleInt8> &cells)
{
    return writeFile<UbTupleInt8>("writeOcts", filename + getFileExtension(), nodes, cells, indented, {});
}

std::string WbWriterVtkXmlASCII::writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                                       const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                       const Data &celldata)
{
    return writeFile<UbTupleInt8>("writeOctsWithCellData", filename + getFileExtension(), nodes, cells,
                                  indentedOctCells,
                                  { Section{ "CellData", "Scalars", "Float32", &datanames, &celldata } });
}

// Takes cells as UbTupleUInt8 and doesn't go through writeFile, because its data section has
// another form: arrays are declared Float64 and the values stand on the same line as their tags.
// The order of steps is the same, from the size check to closing.
std::string WbWriterVtkXmlASCII::writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                       const std::vector<UbTupleUInt8> &cells, const Names &datanames,
                                                       const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    checkDataSizes(datanames, nodedata, nodes.size(), "node");
    UBLOG(logDEBUG1, "WbWriterVtkXmlASCII::writeOctsWithNodeData to " << name << " - start");
    std::ofstream out;
    if (!openOutputFile(out, name, std::ios_base::out)) throw UbException(UB_EXARGS, "couldn't open file " + name);
    {
        WbTextBuffer b(out);
        // This style has a single blank after each point, unlike the three of the named styles.
        writeBody<UbTupleUInt8>(b, nodes, cells, Style{ Layout::Indented, "Float32", " ", "  ", "Int32" });
        b << "         <PointData Scalars=\"PScalars\"> \n";
        for (std::size_t i = 0; i < datanames.size(); ++i) {
            b.blanks(11);
            b << "<DataArray type=\"Float64\" Name=\"" << xmlEscape(datanames[i]) << "\" format=\"ascii\">";
            for (double v : nodedata[i]) b << v << ' ';
            b << "</DataArray>\n";
        }
        b << "         </PointData>\n";
        writeTail(b);
    }
    closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterVtkXmlASCII::writeOctsWithNodeData to " << name << " - end");
    return name;
}

std::string WbWriterVtkXmlASCII::writeCollection(const std::string &filename, const std::vector<std::string> &filenames,
                                                 const double &timestep, const bool &sepGroups)
{
    // The file name is passed on as given, without this writer's extension being added here.
    return WbVtkXmlFiles::writeCollection(filename, filenames, timestep, sepGroups, pvdEndTag);
}

std::string WbWriterVtkXmlASCII::addFilesToCollection(const std::string &filename,
                                                      const std::vector<std::string> &filenames, const double &timestep,
                                                      const bool &sepGroups)
{
    // Hands over the same pvdEndTag as writeCollection, so both calls work with one end tag for
    // collection files.
    return WbVtkXmlFiles::addFilesToCollection(filename, filenames, timestep, sepGroups, pvdEndTag);
}

std::string WbWriterVtkXmlASCII::writeParallelFile(const std::string &filename, std::vector<std::string> &pieceSources,
                                                   std::vector<std::string> &pointDataNames,
                                                   std::vector<std::string> &cellDataNames)
{
    // Builds one Float64 entry per point name, so names and types have equal length: two names
    // give two entries. That is the type writeOctsWithNodeData declares; the overload below lets
    // the caller give the types instead.
    return writeParallelFile(filename, pieceSources, pointDataNames,
                             std::vector<std::string>(pointDataNames.size(), "Float64"), cellDataNames);
}

std::string WbWriterVtkXmlASCII::writeParallelFile(const std::string &filename,
                                                   const std::vector<std::string> &pieceSources,
                                                   const std::vector<std::string> &pointDataNames,
                                                   const std::vector<std::string> &pointDataTypes,
                                                   const std::vector<std::string> &cellDataNames)
{
    // The first argument is this class's name; the others are passed through unchanged.
    return WbVtkXmlFiles::writeParallelFile("WbWriterVtkXmlASCII", filename, pieceSources, pointDataNames,
                                            pointDataTypes, cellDataNames);
}
