/*
 * Writes oct meshes as TecPlot text, with or without values at the nodes. Both operations share
 * one path: a header names the variables and sizes, then come one line per node and one line per
 * cell.
 */
#include "basics/writer/WbWriterTecPlotASCII.h"

#include <fstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbTextBuffer.h"
#include "basics/writer/WbWriterCells.h"

std::string WbWriterTecPlotASCII::writeOcts(const std::string &filename, const Nodes &nodes,
                                            const std::vector<UbTupleInt8> &cells)
{
    // Empty names and data leave X, Y and Z as the only variables.
    return writeOctsWithNodeData(filename, nodes, cells, Names(), Data());
}

std::string WbWriterTecPlotASCII::writeOctsWithNodeData(const std::string &filename, const Nodes &nodes,
                                                        const std::vector<UbTupleInt8> &cells, const Names &datanames,
                                                        const Data &nodedata)
{
    const std::string name = filename + getFileExtension();
    // Checked before the file is opened, as the node loop reads nodedata[d][n] without a bounds
    // check.
    checkDataSizes(datanames, nodedata, nodes.size(), "node");
    UBLOG(logDEBUG1, "WbWriterTecPlotASCII::writeOctsWithNodeData to " << name << " - start");
    std::ofstream out;
    if (!openOutputFile(out, name, std::ios_base::out)) throw UbException(UB_EXARGS, "couldn't open file " + name);
    {
        WbTextBuffer t(out);
        // The title is a quoted string, as readers of the format require.
        t << "TITLE = \"Navrel OctGrid from " << UbSystem::getTimeStamp() << "\"\n";
        t << "VARIABLES = \"X\", \"Y\", \"Z\"";
        // One name "rho" extends the list to "X", "Y", "Z", "rho".
        for (const auto &n : datanames) t << ", \"" << n << '"';
        t << '\n';
        t << "ZONE NODES=" << static_cast<int>(nodes.size()) << ", ELEMENTS=" << static_cast<int>(cells.size())
          << ", DATAPACKING=POINT, ZONETYPE=FEBRICK\n";
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            t.coord(val<1>(nodes[n])) << ' ';
            t.coord(val<2>(nodes[n])) << ' ';
            t.coord(val<3>(nodes[n]));
            // POINT packing keeps all values of a node on one line, so the arrays, stored per
            // variable, are read across. Looping over datanames keeps the columns in step with
            // VARIABLES.
            for (std::size_t d = 0; d < datanames.size(); ++d) t << ' ' << nodedata[d][n];
            t << '\n';
        }
        int32_t idx[8];
        for (const auto &c : cells) {
            WbWriterCells::tupleOrder(c, idx);
            for (int k = 0; k < 8; ++k) {
                // Node numbers count from 1 here, so corner 0 is written as 1.
                t << idx[k] + 1;
                if (k < 7) t << ' ';
            }
            t << '\n';
        }
    }
    closeOutputFile(out, name);
    UBLOG(logDEBUG1, "WbWriterTecPlotASCII::writeOctsWithNodeData to " << name << " - end");
    return name;
}
