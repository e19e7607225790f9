#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "basics/writer/WbWriter.h"

/// The binary AVS UCD layout shared by the two AVS writers (little-endian, no padding):
/// head (magic 7, N, C, D, E, 0, C*K), cell records (number, material 1, K, type),
/// node lists (index + 1), x1, x2 and x3 blocks, then the node- and cell-data blocks.
namespace WbAvsUcdBinary
{
struct DataBlock {
    const WbWriter::Names *names;
    const WbWriter::Data *data;
};

/// Refuses data whose labels or units would not fit the 1024-byte fields, or names without arrays.
void checkDataBlock(const DataBlock &block);

void write(std::ostream &out, const WbWriter::Nodes &nodes, const std::vector<int32_t> &nodeLists, int32_t C, int32_t K,
           int32_t type, const DataBlock *nodeData, const DataBlock *cellData);

/// Node lists of cells in tuple order, numbered from 1.
template <class CellVec>
std::vector<int32_t> nodeLists(const CellVec &cells, int K);
} // namespace WbAvsUcdBinary

#include "basics/writer/WbWriterCells.h"

template <class CellVec>
std::vector<int32_t> WbAvsUcdBinary::nodeLists(const CellVec &cells, int K)
{
    std::vector<int32_t> lists(cells.size() * static_cast<std::size_t>(K));
    for (std::size_t c = 0; c < cells.size(); ++c) {
        WbWriterCells::tupleOrder(cells[c], &lists[c * K]);
        for (int k = 0; k < K; ++k) lists[c * K + k] += 1;
    }
    return lists;
}
