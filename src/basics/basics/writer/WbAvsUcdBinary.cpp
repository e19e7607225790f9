/*
 * Serialises a mesh and its optional data into one binary UCD stream, writing numbers as the host
 * holds them in memory. checkDataBlock has to accept each data block before write gets it, because
 * the later steps copy labels and index arrays without testing sizes again. write then emits
 * counts, cell records, node lists and coordinates in that fixed order, and hands each non-empty
 * data block to writeBlock.
 */
#include "basics/writer/WbAvsUcdBinary.h"

#include <cstring>

#include "basics/utilities/UbException.h"

namespace
{
// The caller names T explicitly, since the type alone decides how many bytes go out: put<char>
// writes one, put<int32_t> and put<float> four.
template <class T>
void put(std::ostream &out, T v)
{
    out.write(reinterpret_cast<const char *>(&v), sizeof(T));
}

std::string joined(const WbWriter::Names &names)
{
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? "." : "") + names[i];
    return s;
}

// Each component takes 7 characters plus a dot between neighbours, so m components need 8m - 1:
// 128 give 1023 and just fit, 129 give 1031 and are refused by checkDataBlock.
std::string units(std::size_t m)
{
    std::string s;
    for (std::size_t i = 0; i < m; ++i) s += i ? ".no_unit" : "no_unit";
    return s;
}

// The text may hold at most 1024 bytes, as nothing here limits the copy. checkDataBlock allows
// 1023, which leaves at least one zero byte at the end.
void field1024(std::ostream &out, const std::string &text)
{
    char f[1024];
    std::memset(f, 0, sizeof(f));
    std::memcpy(f, text.data(), text.size());
    out.write(f, sizeof(f));
}

void writeBlock(std::ostream &out, const WbAvsUcdBinary::DataBlock &b)
{
    const int32_t M = static_cast<int32_t>(b.names->size());
    field1024(out, joined(*b.names));
    field1024(out, units(b.names->size()));
    put<int32_t>(out, M);
    // Every named array counts as one scalar component.
    for (int32_t i = 0; i < M; ++i) put<int32_t>(out, 1);
    for (int32_t i = 0; i < M; ++i) put<float>(out, 0.0f);
    for (int32_t i = 0; i < M; ++i) put<float>(out, 1.0f);
    std::vector<float> buf;
    for (int32_t i = 0; i < M; ++i) {
        const auto &v = (*b.data)[static_cast<std::size_t>(i)];
        // Values go through a float buffer because the file stores four bytes per value; the
        // buffer is reused from one array to the next. Arrays beyond the number of names are not
        // written.
        buf.assign(v.begin(), v.end());
        out.write(reinterpret_cast<const char *>(buf.data()), static_cast<std::streamsize>(4 * buf.size()));
    }
    for (int32_t i = 0; i < M; ++i) put<float>(out, 1.0f);
}
} // namespace

namespace WbAvsUcdBinary
{
void checkDataBlock(const DataBlock &b)
{
    if (b.data->size() < b.names->size()) throw UbException(UB_EXARGS, "fewer data arrays than data names");
    if (joined(*b.names).size() > 1023)
        throw UbException(UB_EXARGS, "data names too long for the 1024-byte label field of an UCD file");
    if (units(b.names->size()).size() > 1023)
        throw UbException(UB_EXARGS, "too many data components for the 1024-byte unit field of an UCD file");
}

// nodeLists must already hold C * K node numbers counted from 1. A null data pointer means no data
// of that kind.
void write(std::ostream &out, const WbWriter::Nodes &nodes, const std::vector<int32_t> &nodeLists, int32_t C, int32_t K,
           int32_t type, const DataBlock *nodeData, const DataBlock *cellData)
{
    const int32_t N = static_cast<int32_t>(nodes.size());
    put<char>(out, 7);
    put<int32_t>(out, N);
    put<int32_t>(out, C);
    put<int32_t>(out, nodeData ? static_cast<int32_t>(nodeData->names->size()) : 0);
    put<int32_t>(out, cellData ? static_cast<int32_t>(cellData->names->size()) : 0);
    put<int32_t>(out, 0);
    put<int32_t>(out, C * K);
    std::vector<int32_t> records(4 * static_cast<std::size_t>(C));
    for (int32_t c = 0; c < C; ++c) {
        // Cells are numbered from 1: with K = 8 the first record is 1, 1, 8, type.
        records[4 * c]     = c + 1;
        records[4 * c + 1] = 1;
        records[4 * c + 2] = K;
        records[4 * c + 3] = type;
    }
    out.write(reinterpret_cast<const char *>(records.data()), static_cast<std::streamsize>(4 * records.size()));
    out.write(reinterpret_cast<const char *>(nodeLists.data()), static_cast<std::streamsize>(4 * nodeLists.size()));
    std::vector<float> coords(nodes.size());
    for (int axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            coords[i] = axis == 0 ? val<1>(nodes[i]) : axis == 1 ? val<2>(nodes[i]) : val<3>(nodes[i]);
        out.write(reinterpret_cast<const char *>(coords.data()), static_cast<std::streamsize>(4 * coords.size()));
    }
    // An empty name list was announced as count 0 in the head, so its block must be left out as
    // well.
    if (nodeData && !nodeData->names->empty()) writeBlock(out, *nodeData);
    if (cellData && !cellData->names->empty()) writeBlock(out, *cellData);
}
} // namespace WbAvsUcdBinary
