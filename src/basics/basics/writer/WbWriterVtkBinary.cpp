/*
 * Writes quad and oct meshes as legacy VTK binary files: headings are plain text, while
 * coordinates, indices, cell types and values are raw 32-bit big-endian words. The public methods
 * for quads and octs add the extension and call one template, which sends everything through
 * BigEndianOut; that class collects bytes and passes them to the stream in large chunks. Lines and
 * triangles go to the text writer instead, which names and formats their files. The encoding of
 * data names is shared with that writer too.
 */
#include "basics/writer/WbWriterVtkBinary.h"

#include <cstring>
#include <fstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/writer/WbWriterCells.h"

namespace
{
// Values go to the file most significant byte first, whatever the host order.
class BigEndianOut
{
public:
    // Holds a reference, so the stream must outlive this object. The reserved 64 KiB match the
    // limit in spill.
    explicit BigEndianOut(std::ostream &o) : out(o) { buf.reserve(1 << 16); }
    // Writes out the remainder that never reached the limit; without it the end of the file would
    // be missing.
    ~BigEndianOut() { flush(); }
    void put(int32_t v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        push(u);
    }
    void put(float v)
    {
        uint32_t u;
        // memcpy keeps the bit pattern, where a cast would convert the value: 1.0f becomes
        // 0x3F800000, not 1.
        std::memcpy(&u, &v, 4);
        push(u);
    }
    void text(const std::string &s)
    {
        buf.append(s);
        spill();
    }
    void flush()
    {
        out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
        buf.clear();
    }

private:
    void push(uint32_t u)
    {
        // Shifts work on the value, not on its memory, so the result is the same on every host: 11
        // becomes the bytes 00 00 00 0B.
        const char b[4] = { static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                            static_cast<char>(u) };
        buf.append(b, 4);
        spill();
    }
    void spill()
    {
        // Tested after appending, so the buffer can pass the limit for a moment: 65534 bytes plus
        // a word make 65538, and all of them go out.
        if (buf.size() >= (1 << 16)) flush();
    }
    std::ostream &out;
    std::string buf;
};

// One attribute section; the first letter of header decides whether values are counted against
// nodes or cells. The pointers are borrowed from the caller.
struct Block {
    const char *header;
    const WbWriter::Names *names;
    const WbWriter::Data *data;
};

// Takes the cell type from Kind rather than from the caller. Throws UbException for too few
// arrays, a file that can't be opened or an array of the wrong length; otherwise returns the full
// file name.
template <class Cell>
std::string write(const char *op, const std::string &name, const WbWriter::Nodes &nodes, const std::vector<Cell> &cells,
                  std::initializer_list<Block> blocks)
{
    using Kind = WbWriterCells::Vtk<Cell>;
    for (const Block &b : blocks)
        if (b.data->size() < b.names->size())
            throw UbException(UB_EXARGS, "fewer data arrays than data names for " + name);

    UBLOG(logDEBUG1, "WbWriterVtkBinary::" << op << " to " << name << " - start");
    std::ofstream out;
    // Binary mode matters: on Windows a text stream would turn each 0A byte inside a number into
    // two bytes and shift all that follows.
    if (!WbWriter::openOutputFile(out, name, std::ios_base::binary))
        throw UbException(UB_EXARGS, "couldn't open file " + name);
    const int32_t N = static_cast<int32_t>(nodes.size()), C = static_cast<int32_t>(cells.size());
    {
        // The scope ends before closeOutputFile so that the destructor hands over its last bytes
        // while the file is still open.
        BigEndianOut b(out);
        b.text("# vtk DataFile Version 4.0\nD3Q19MasterNodeGrid\nBINARY\nDATASET UNSTRUCTURED_GRID\n");
        b.text("POINTS " + std::to_string(N) + " float\n");
        for (const auto &n : nodes) {
            b.put(val<1>(n));
            b.put(val<2>(n));
            b.put(val<3>(n));
        }
        // The line break ends the raw coordinates so that the keyword starts a fresh line. The
        // last number counts words, not cells: one quad gives 5, its count and four indices.
        b.text("\nCELLS " + std::to_string(C) + " " + std::to_string((Kind::K + 1) * C) + "\n");
        int32_t idx[8];
        for (const auto &c : cells) {
            Kind::order(c, idx);
            b.put(static_cast<int32_t>(Kind::K));
            for (int k = 0; k < Kind::K; ++k) b.put(idx[k]);
        }
        b.text("\nCELL_TYPES " + std::to_string(C) + "\n");
        // The legacy format stores cell types as 4-byte integers, hence the cast that picks the
        // int32_t overload.
        for (int32_t c = 0; c < C; ++c) b.put(static_cast<int32_t>(Kind::type));
        b.text("\n");
        for (const Block &blk : blocks) {
            const bool point        = blk.header[0] == 'P';
            const std::size_t count = point ? nodes.size() : cells.size();
            b.text(std::string(blk.header) + std::to_string(count) + "\n");
            for (std::size_t s = 0; s < blk.names->size(); ++s) {
                const auto &values = (*blk.data)[s];
                // A reader finds the next heading by counting values, so a wrong length would
                // misplace everything after it. What was buffered up to here is written out before
                // the throw.
                if (values.size() != count) {
                    b.flush();
                    throw UbException(UB_EXARGS, point ? "datasetsize must be equal to nofNodes"
                                                       : "datasetsize must be equal to nofCells");
                }
                b.text("SCALARS " + WbWriterVtkASCII::legacyName((*blk.names)[s]) +
                       " float 1 \n LOOKUP_TABLE default \n");
                // Narrowed to match the float in the heading above, which promises four bytes per
                // value.
                for (double v : values) b.put(static_cast<float>(v));
                b.text("\n");
            }
        }
    }
    WbWriter::closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterVtkBinary::" << op << " to " << name << " - end");
    return name;
}
} // namespace

std::string WbWriterVtkBinary::writeLines(const std::string &filename, const Nodes &nodes,
                                          const std::vector<UbTupleInt2> &lines)
{
    // The returned name ends in .ascii.vtk, not in this writer's own extension.
    return WbWriterVtkASCII::getInstance()->writeLines(filename, nodes, lines);
}
std::string WbWriterVtkBinary::writeTriangles(const std::string &filename, const Nodes &nodes,
                                              const std::vector<UbTupleInt3> &triangles)
{
    return WbWriterVtkASCII::getInstance()->writeTriangles(filename, nodes, triangles);
}
std::string WbWriterVtkBinary::writeTrianglesWithNodeData(const std::string &filename, const Nodes &nodes,
                                                          const std::vector<UbTupleInt3> &cells, const Names &datanames,
                                                          const Data &nodedata)
{
    return WbWriterVtkASCII::getInstance()->writeTrianglesWithNodeData(filename, nodes, cells, datanames, nodedata);
}
std::string WbWriterVtkBinary::writeQuads(const std::string &filename, const Nodes &nodes,
                                          const std::vector<UbTupleInt4> &cells)
{
    return write("writeQuads", filename + getFileExtension(), nodes, cells, {});
}
std::string WbWriterVtkBinary::writeQuadsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                      const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                      const Data &nodedata)
{
    return write("writeQuadsWithNodeData", filename + getFileExtension(), nodes, cells,
                 { Block{ "POINT_DATA ", &datanames, &nodedata } });
}
std::string WbWriterVtkBinary::writeQuadsWithCellData(const std::string &filename, const Nodes &nodes,
                                                      const std::vector<UbTupleInt4> &cells, const Names &datanames,
                                                      const Data &celldata)
{
    return write("writeQuadsWithCellData", filename + getFileExtension(), nodes, cells,
                 { Block{ "CELL_DATA ", &datanames, &celldata } });
}
std::string WbWriterVtkBinary::writeQuadsWithNodeAndCellData(const std::string &filename, const Nodes &nodes,
                                                             const std::vector<UbTupleInt4> &cells,
                                                             const Names &nodedatanames, const Data &nodedata,
                                                             const Names &celldatanames, const Data &celldata)
{
    return write(
        "writeQuadsWithNodeAndCellData", filename + getFileExtension(), nodes, cells,
        { Block{ "POINT_DATA ", &nodedatanames, &nodedata }, Block{ "CELL_DATA ", &celldatanames, &celldata } });
}
std::string WbWriterVtkBinary::writeOcts(const std::string &filename, const Nodes &nodes,
                                         const std::vector<UbTupleInt8> &cells)
{
    return write("writeOcts", filename + getFileExtension(), nodes, cells, {});
}
std::string WbWriterVtkBinary::writeOctsWithCellData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                     const Data &celldata)
{
    return write("writeOctsWithCellData", filename + getFileExtension(), nodes, cells,
                 { Block{ "CELL_DATA ", &datanames, &celldata } });
}
std::string WbWriterVtkBinary::writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                     const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                     const Data &nodedata)
{
    return write("writeOctsWithNodeData", filename + getFileExtension(), nodes, cells,
                 { Block{ "POINT_DATA ", &datanames, &nodedata } });
}
