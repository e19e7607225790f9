#pragma once

#include <fstream>
#include <string>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/writer/WbAvsUcdBinary.h"

namespace WbAvsUcdBinary
{
/// One binary UCD file with the write convention of the writers; `failure` is the open-failure message.
template <class Cell>
std::string writeFile(const char *writer, const char *op, const std::string &name, const WbWriter::Nodes &nodes,
                      const std::vector<Cell> &cells, int K, int type, const DataBlock *nodeData,
                      const DataBlock *cellData, const std::string &failure, bool checkFirstNodeArray = false)
{
    auto checkBlocks = [&] {
        if (nodeData) checkDataBlock(*nodeData);
        if (cellData) checkDataBlock(*cellData);
    };
    if (!checkFirstNodeArray) checkBlocks();
    UBLOG(logDEBUG1, writer << "::" << op << " to " << name << " - start");
    std::ofstream out;
    if (!WbWriter::openOutputFile(out, name, std::ios_base::binary)) throw UbException(UB_EXARGS, failure);
    if (checkFirstNodeArray) {
        // tested after opening, as the hexahedra-with-node-data output always did: the empty file stays
        if (nodeData->data->empty()) throw UbException(UB_EXARGS, "no nodedata!!!");
        if ((*nodeData->data)[0].size() != nodes.size()) throw UbException(UB_EXARGS, "nodedata != nofNodes!!!");
        checkBlocks();
    }
    write(out, nodes, nodeLists(cells, K), static_cast<int32_t>(cells.size()), K, type, nodeData, cellData);
    WbWriter::closeOutputFile(out, name);
    UBLOG(logDEBUG1, writer << "::" << op << " to " << name << " - end");
    return name;
}
} // namespace WbAvsUcdBinary
