/*
 * Writes meshes as VTK XML unstructured grids whose numbers sit in one raw binary block behind the
 * XML text. The public mesh writers add the file extension, choose the cell type and the precision
 * of node data, and hand everything to the template writeFile. That function first computes and
 * checks the byte offset of each record, then writes the XML that quotes these offsets, then the
 * records themselves. Both steps must keep the same order and sizes, since the XML locates an
 * array by its offset. Collection and parallel files are delegated to WbVtkXmlFiles.
 */
#include "basics/writer/WbWriterVtkXmlBinary.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/buildInfo.h"
#include "basics/writer/WbVtkXmlFiles.h"
#include "basics/writer/WbWriterCells.h"

// File layout: XML text with one empty DataArray element per array, each naming the offset
// of its record in the appended block; the block holds, per array, a 4-byte byte count and
// the raw little-endian values (points, connectivity, offsets, types, node data, cell data).

namespace
{
// Stands in for a vector of cells when the mesh is bare points: cell i is simply the index i, so n
// points become n vertex cells without an index array being stored. It offers just size() and
// operator[], which is all that writeFile asks of its cells argument.
struct VertexCells {
    std::size_t n;
    std::size_t size() const { return n; }
    std::size_t operator[](std::size_t i) const { return i; }
};

// Pairs array names with array values, names[i] belonging to data[i]. It holds bare pointers to
// the caller's arguments, so it must not outlive the call that built it. doublePrecision counts
// for node data only; writeFile stores cell data as Float32 whatever the flag says.
struct DataSpec {
    const WbWriter::Names *names;
    const WbWriter::Data *data;
    bool doublePrecision;
};

// Number of items gathered per write. Buffers of this size live on the stack, so raising it raises
// stack use: the point buffer takes 3 * 4096 * 4 = 49152 bytes, and the connectivity buffer K::K
// times 16384.
constexpr std::size_t chunk = 4096;

// Writes values in chunks, converting each to T.
template <class T, class Src>
void writeConverted(std::ostream &out, const Src *src, std::size_t n)
{
    T buf[chunk];
    // The last round may be shorter: n = 10000 gives blocks of 4096, 4096 and 1808 values. With n
    // = 0 nothing is written.
    for (std::size_t i = 0; i < n; i += chunk) {
        const std::size_t m = std::min(chunk, n - i);
        for (std::size_t j = 0; j < m; ++j) buf[j] = static_cast<T>(src[i + j]);
        out.write(reinterpret_cast<const char *>(buf), static_cast<std::streamsize>(m * sizeof(T)));
    }
}

void writeCount(std::ostream &out, int64_t bytes)
{
    // The narrowing loses nothing, because place in writeFile has already rejected records above
    // INT32_MAX bytes. A new record needs its own place call before its count may be written.
    const int32_t b = static_cast<int32_t>(bytes);
    out.write(reinterpret_cast<const char *>(&b), 4);
}

// Builds the empty element that points to one record. The name comes from the caller and lands
// inside a quoted attribute, so it is escaped first; a raw quote or ampersand would break the XML.
std::string dataArrayTag(const char *type, const std::string &name, int64_t offset)
{
    std::ostringstream s;
    s << "            <DataArray type=\"" << type << "\" Name=\"" << WbWriter::xmlEscape(name)
      << "\" format=\"appended\" offset=\"" << offset << "\" /> \n";
    return s.str();
}

// Common path of the mesh writers. name is the full path with extension and is returned unchanged;
// op appears only in the log. A null nodeData or cellData leaves out that section altogether,
// while a spec without names still writes an empty one. The offset limit is tested before the file
// is opened, so a mesh that is too large leaves an existing file untouched.
template <class Cell, class CellVec>
std::string writeFile(const char *op, const std::string &name, const WbWriter::Nodes &nodes, const CellVec &cells,
                      const DataSpec *nodeData, const DataSpec *cellData, bool headerTag)
{
    using K         = WbWriterCells::Vtk<Cell>;
    // Signed 64-bit counts keep the byte arithmetic below from wrapping before place can compare
    // it with the 32-bit limit.
    const int64_t N = static_cast<int64_t>(nodes.size());
    const int64_t C = static_cast<int64_t>(cells.size());
    // The byte counts written later come from N and C, but the number of values written comes from
    // each array's own size. The two must agree, or the offsets of all later records would point
    // to the wrong bytes.
    if (nodeData) WbWriter::checkDataSizes(*nodeData->names, *nodeData->data, nodes.size(), "node");
    if (cellData) WbWriter::checkDataSizes(*cellData->names, *cellData->data, cells.size(), "cell");

    // Offsets of all records, checked against the 32-bit limits of the format.
    const int64_t bytesPoints = 12 * N, bytesConn = 4 * K::K * C, bytesOffsets = 4 * C, bytesTypes = C;
    int64_t offset = 0;
    std::vector<int64_t> offsets;
    // Reserves the next record: notes where it starts, then moves on by its 4-byte count plus its
    // data. One hexahedron with 8 nodes has records of 96, 32, 4 and 1 bytes, which start at 0,
    // 100, 136 and 144; a first data array would start at 149. The end of the last record is
    // checked too, not just its start.
    auto place = [&](int64_t bytes) {
        offsets.push_back(offset);
        offset += 4 + bytes;
        if (bytes > INT32_MAX || offset > INT32_MAX)
            throw UbException(UB_EXARGS, "mesh too large for 32-bit offsets of the appended data: " + name);
    };
    place(bytesPoints);
    place(bytesConn);
    place(bytesOffsets);
    place(bytesTypes);
    // Data arrays are reserved in the order of their names, node arrays before cell arrays. The
    // XML tags and the writing loops further down rely on this order.
    if (nodeData)
        for (std::size_t i = 0; i < nodeData->names->size(); ++i) place((nodeData->doublePrecision ? 8 : 4) * N);
    if (cellData)
        for (std::size_t i = 0; i < cellData->names->size(); ++i) place(4 * C);

    UBLOG(logDEBUG1, "WbWriterVtkXmlBinary::" << op << " to " << name << " - start");
    std::ofstream out;
    // Binary mode keeps the platform from translating newline bytes, which on Windows would insert
    // extra bytes into the raw data and shift the records.
    if (!WbWriter::openOutputFile(out, name, std::ios_base::binary))
        throw UbException(UB_EXARGS, "couldn't open file " + name);

    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n";
    // An XML declaration has to be the very first thing in a document, so the build comment can
    // only come after it.
    if (headerTag) x << WbWriterVtkXmlBinary::getHeaderTag();
    x << "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\" >\n";
    x << "   <UnstructuredGrid>\n";
    x << "      <Piece NumberOfPoints=\"" << N << "\" NumberOfCells=\"" << C << "\">\n";
    x << "         <Points>\n";
    x << "            <DataArray type=\"Float32\" NumberOfComponents=\"3\" format=\"appended\" offset=\"0\"  />\n";
    x << "         </Points>\n";
    x << "         <Cells>\n";
    x << "            <DataArray type=\"Int32\" Name=\"connectivity\" format=\"appended\" offset=\"" << offsets[1]
      << "\" />\n";
    x << "            <DataArray type=\"Int32\" Name=\"offsets\" format=\"appended\" offset=\"" << offsets[2]
      << "\" />\n";
    x << "            <DataArray type=\"UInt8\" Name=\"types\" format=\"appended\" offset=\"" << offsets[3]
      << "\" />\n";
    x << "          </Cells>\n";
    // Slots 0 to 3 belong to points, connectivity, offsets and types. The counter runs on through
    // both loops: two node arrays take slots 4 and 5, and a first cell array then takes slot 6.
    std::size_t next = 4;
    if (nodeData) {
        x << "         <PointData>\n";
        for (const auto &n : *nodeData->names)
            x << dataArrayTag(nodeData->doublePrecision ? "Float64" : "Float32", n, offsets[next++]);
        x << "         </PointData>\n";
    }
    if (cellData) {
        x << "         <CellData>\n";
        for (const auto &n : *cellData->names) x << dataArrayTag("Float32", n, offsets[next++]);
        x << "         </CellData>\n";
    }
    x << "      </Piece>\n";
    x << "   </UnstructuredGrid>\n";
    x << "   <AppendedData encoding=\"raw\">\n";
    // The underscore marks the start of the raw data, and offsets count from the byte after it.
    // Nothing may be written between it and the first byte count, not even a newline.
    x << "_";
    const std::string xml = x.str();
    out.write(xml.data(), static_cast<std::streamsize>(xml.size()));

    // Points: single-precision coordinates as they are.
    writeCount(out, bytesPoints);
    {
        float buf[3 * chunk];
        for (int64_t i = 0; i < N; i += chunk) {
            const int64_t m = std::min<int64_t>(chunk, N - i);
            for (int64_t j = 0; j < m; ++j) {
                const auto &p  = nodes[static_cast<std::size_t>(i + j)];
                buf[3 * j]     = val<1>(p);
                buf[3 * j + 1] = val<2>(p);
                buf[3 * j + 2] = val<3>(p);
            }
            out.write(reinterpret_cast<const char *>(buf), static_cast<std::streamsize>(12 * m));
        }
    }
    // Connectivity in VTK node order.
    writeCount(out, bytesConn);
    {
        // K::order fills the K::K slots of one cell. The write below assumes that K::Index is 4
        // bytes wide. The XML declares Int32 for every cell type, which is wide enough for node
        // indices because the offset limit keeps the node count below 179 million.
        typename K::Index buf[K::K * chunk];
        for (int64_t i = 0; i < C; i += chunk) {
            const int64_t m = std::min<int64_t>(chunk, C - i);
            for (int64_t j = 0; j < m; ++j) K::order(cells[static_cast<std::size_t>(i + j)], buf + K::K * j);
            out.write(reinterpret_cast<const char *>(buf), static_cast<std::streamsize>(4 * K::K * m));
        }
    }
    writeCount(out, bytesOffsets);
    {
        int32_t buf[chunk];
        for (int64_t i = 0; i < C; i += chunk) {
            const int64_t m = std::min<int64_t>(chunk, C - i);
            // VTK expects the end position of each cell in the connectivity array, not its start,
            // hence the + 1: with 8 nodes per cell the values are 8, 16, 24. They fit into 32 bits
            // because the connectivity record, whose byte count is four times the last value, has
            // already passed the limit.
            for (int64_t j = 0; j < m; ++j) buf[j] = static_cast<int32_t>(K::K * (i + j + 1));
            out.write(reinterpret_cast<const char *>(buf), static_cast<std::streamsize>(4 * m));
        }
    }
    writeCount(out, bytesTypes);
    {
        // All cells of one file share a type, so the record is the same byte repeated C times.
        const std::string types(static_cast<std::size_t>(C), static_cast<char>(K::type));
        out.write(types.data(), static_cast<std::streamsize>(types.size()));
    }
    if (nodeData) {
        for (std::size_t i = 0; i < nodeData->names->size(); ++i) {
            const auto &v = (*nodeData->data)[i];
            if (nodeData->doublePrecision) {
                writeCount(out, 8 * N);
                // The values go out as they lie in memory, without conversion. This relies on the
                // elements of v being 8-byte doubles, as the Float64 in the XML tag promises.
                out.write(reinterpret_cast<const char *>(v.data()), static_cast<std::streamsize>(8 * v.size()));
            } else {
                writeCount(out, 4 * N);
                writeConverted<float>(out, v.data(), v.size());
            }
        }
    }
    if (cellData) {
        for (std::size_t i = 0; i < cellData->names->size(); ++i) {
            const auto &v = (*cellData->data)[i];
            // Cell values are narrowed to float in every case, matching the fixed Float32 in the
            // CellData tags and the 4 * C bytes reserved for each array.
            writeCount(out, 4 * C);
            writeConverted<float>(out, v.data(), v.size());
        }
    }
    // This newline lies behind the last record, so no offset or byte count covers it.
    out << "\n</AppendedData>\n";
    out << "</VTKFile>\n";
    WbWriter::closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterVtkXmlBinary::" << op << " to " << name << " - end");
    return name;
}
} // namespace

// Build strings such as compiler flags can contain two hyphens in a row, which XML forbids inside
// a comment, so each value passes through xmlCommentSafe.
std::string WbWriterVtkXmlBinary::getHeaderTag()
{
    std::ostringstream s;
    s << "<!--- \n";
    s << "git-commit-hash=\"" << xmlCommentSafe(buildInfo::gitCommitHash()) << "\" \n";
    s << "git-branch=\"" << xmlCommentSafe(buildInfo::gitBranch()) << "\" \n";
    s << "compiler-flag=\"" << xmlCommentSafe(buildInfo::compilerFlags()) << "\" \n";
    s << "buildMachine=\"" << xmlCommentSafe(buildInfo::buildMachine()) << "\" \n";
    s << "ProjectDir=\"" << xmlCommentSafe(buildInfo::projectDir()) << "\" \n";
    s << "binaryDir=\"" << xmlCommentSafe(buildInfo::binaryDir()) << "\" \n";
    s << "-->\n";
    return s.str();
}

// Makes one vertex cell per node through VertexCells, so the file has as many cells as points. The
// name "mesh" is written, and returned, as "mesh.bin.vtu".
std::string WbWriterVtkXmlBinary::writeNodes(const std::string &filename, const Nodes &nodes)
{
    return writeFile<std::size_t>("writeNodes", filename + getFileExtension(), nodes, VertexCells{ nodes.size() },
                                  nullptr, nullptr, false);
}

std::string WbWriterVtkXmlBinary::writeNodesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                         const Names &datanames, const Data &nodedata)
{
    // The flag keeps node values in double precision, so a parallel file over such pieces has to
    // declare Float64.
    const DataSpec d{ &datanames, &nodedata, true };
    return writeFile<std::size_t>("writeNodesWithNodeData", filename + getFileExtension(), nodes,
                                  VertexCells{ nodes.size() }, &d, nullptr, false);
}

std::string WbWriterVtkXmlBinary::writeLines(const std::string &filename, const Nodes &nodes,
                                             const std::vector<UbTupleInt2> &lines)
{
    return writeFile<UbTupleInt2>("writeLines", filename + getFileExtension(), nodes, lines, nullptr, nullptr, false);
}

std::string WbWriterVtkXmlBinary::writeLinesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                         const std::vector<UbTupleInt2> &lines, const Names &datanames,
                                                         const Data &nodedata)
{
    // Here the node values shrink to Float32. A parallel file over these pieces must say so
    // through the overload that takes pointDataTypes, because the shorter one declares Float64.
    const DataSpec d{ &datanames, &nodedata, false };
    return writeFile<UbTupleInt2>("writeLinesWithNodeData", filename + getFileExtension(), nodes, lines, &d, nullptr,
                                  false);
}

std::string WbWriterVtkXmlBinary::writeTriangles(const std::string &filename, const Nodes &nodes,
                                                 const std::vector<UbTupleInt3> &triangles)
{
    return writeFile<UbTupleInt3>("writeTriangles", filename + getFileExtension(), nodes, triangles, nullptr, nullptr,
                                  false);
}

std::string WbWriterVtkXmlBinary::writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                             const std::vector<UbTupleInt3> &cells,
                                                             const Names &datanames, const Data &nodedata)
{
    const DataSpec d{ &datanames, &nodedata, false };
    return writeFile<UbTupleInt3>("writeTrianglesWithNodeData", filename + getFileExtension(), nodes, cells, &d,
                                  nullptr, false);
}

std::string WbWriterVtkXmlBinary::writeQuads(const std::string &filename, const Nodes &nodes,
                                             const std::vector<UbTupleInt4> &cells)
{
    return writeFile<UbTupleInt4>("writeQuads", filename + getFileExtension(), nodes, cells, nullptr, nullptr, false);
}

std::string WbWriterVtkXmlBinary::writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                         const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                         const Data &nodedata)
{
    const DataSpec d{ &datanames, &nodedata, false };
    return writeFile<UbTupleInt4>("writeQuadsWithNodeData", filename + getFileExtension(), nodes, cells, &d, nullptr,
                                  false);
}

std::string WbWriterVtkXmlBinary::writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                                         const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                         const Data &celldata)
{
    // The spec is passed in the cellData position, so its arrays are measured against the number
    // of quads, not the number of nodes.
    const DataSpec d{ &datanames, &celldata, false };
    return writeFile<UbTupleInt4>("writeQuadsWithCellData", filename + getFileExtension(), nodes, cells, nullptr, &d,
                                  false);
}

std::string WbWriterVtkXmlBinary::writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                                                const std::vector<UbTupleInt4> &cells,
                                                                const Names &nodedatanames, const Data &nodedata,
                                                                const Names &celldatanames, const Data &celldata)
{
    // The two specs are independent: they may hold different numbers of arrays, and each is
    // checked against its own count, nodes or cells.
    const DataSpec n{ &nodedatanames, &nodedata, false };
    const DataSpec c{ &celldatanames, &celldata, false };
    return writeFile<UbTupleInt4>("writeQuadsWithNodeAndCellData", filename + getFileExtension(), nodes, cells, &n, &c,
                                  false);
}

std::string WbWriterVtkXmlBinary::writeOcts(const std::string &filename, const Nodes &nodes,
                                            const std::vector<UbTupleInt8> &cells)
{
    return writeFile<UbTupleInt8>("writeOcts", filename + getFileExtension(), nodes, cells, nullptr, nullptr, false);
}

std::string WbWriterVtkXmlBinary::writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                                        const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                        const Data &celldata)
{
    const DataSpec d{ &datanames, &celldata, false };
    return writeFile<UbTupleInt8>("writeOctsWithCellData", filename + getFileExtension(), nodes, cells, nullptr, &d,
                                  false);
}

// Differs from the other hexahedron writers in three ways: the node indices are unsigned, the node
// values stay Float64, and the build comment from getHeaderTag is put into the file.
std::string WbWriterVtkXmlBinary::writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                        const std::vector<UbTupleUInt8> &cells, const Names &datanames,
                                                        const Data &nodedata)
{
    const DataSpec d{ &datanames, &nodedata, true };
    return writeFile<UbTupleUInt8>("writeOctsWithNodeData", filename + getFileExtension(), nodes, cells, &d, nullptr,
                                   true);
}

std::string WbWriterVtkXmlBinary::writeCollection(const std::string &filename,
                                                  const std::vector<std::string> &filenames, const double &timestep,
                                                  const bool &sepGroups)
{
    return WbVtkXmlFiles::writeCollection(filename, filenames, timestep, sepGroups, pvdEndTag);
}

std::string WbWriterVtkXmlBinary::addFilesToCollection(const std::string &filename,
                                                       const std::vector<std::string> &filenames,
                                                       const double &timestep, const bool &sepGroups)
{
    // Both collection calls pass the same pvdEndTag, so a change to the closing text belongs in
    // that constant and not in one of the calls.
    return WbVtkXmlFiles::addFilesToCollection(filename, filenames, timestep, sepGroups, pvdEndTag);
}

std::string WbWriterVtkXmlBinary::writeParallelFile(const std::string &filename, std::vector<std::string> &pieceSources,
                                                    std::vector<std::string> &pointDataNames,
                                                    std::vector<std::string> &cellDataNames)
{
    // Fills in "Float64" once per point array. The additional argument selects the five-parameter
    // overload, so the call does not come back here.
    return writeParallelFile(filename, pieceSources, pointDataNames,
                             std::vector<std::string>(pointDataNames.size(), "Float64"), cellDataNames);
}

std::string WbWriterVtkXmlBinary::writeParallelFile(const std::string &filename,
                                                    const std::vector<std::string> &pieceSources,
                                                    const std::vector<std::string> &pointDataNames,
                                                    const std::vector<std::string> &pointDataTypes,
                                                    const std::vector<std::string> &cellDataNames)
{
    return WbVtkXmlFiles::writeParallelFile("WbWriterVtkXmlBinary", filename, pieceSources, pointDataNames,
                                            pointDataTypes, cellDataNames);
}
