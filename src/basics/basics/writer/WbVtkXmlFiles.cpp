/*
 * Writes the XML index files that point to separately written data files: collections that list
 * files by time step, and parallel files that list the pieces of one grid. Collections can be
 * created, extended or cut back, and the last two first load the whole old file through
 * readExisting. Extending happens in place only if the old text starts with pvdHeader and ends
 * with the caller's endTag, so all calls for one collection should pass the same endTag. Failures
 * to open or write are thrown as UbException.
 */
#include "basics/writer/WbVtkXmlFiles.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriter.h"

namespace
{
using FileAccess = WbWriter;

void writeDataSet(std::ostream &out, const std::string &step, int group, int part, const std::string &file)
{
    out << "       <DataSet timestep=\"" << step << "\" group=\"" << group << "\" part=\"" << part << "\" file=\""
        << file << "\"/>\n";
}

// addFilesToCollection compares this text byte for byte with the start of an existing file, so
// after a change here older collections are rewritten instead of extended in place.
const std::string pvdHeader = "<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\" >\n"
                              "   <Collection>\n";

// DataSet elements of an existing collection, in file order.
std::vector<std::string> existingDataSets(const std::string &text)
{
    std::vector<std::string> sets;
    std::size_t pos = 0;
    while ((pos = text.find("<DataSet", pos)) != std::string::npos) {
        const std::size_t end = text.find("/>", pos);
        // An entry cut off before its closing characters is dropped, together with anything after
        // it.
        if (end == std::string::npos) break;
        // The 2 is the length of the closing "/>", which belongs to the entry; the indentation
        // before it does not, so callers add it again.
        sets.push_back(text.substr(pos, end + 2 - pos));
        pos = end + 2;
    }
    return sets;
}

// The text of the collection `filename`, or of `filename`.pvd; false when neither exists.
bool readExisting(const std::string &filename, std::string &vtkfilename, std::string &text)
{
    // On success this holds the path that really opened, so callers write back to the same file.
    // The name as given is tried first, then the one with the suffix.
    vtkfilename = filename;
    // Binary mode keeps text positions equal to file offsets, which the seek in
    // addFilesToCollection relies on.
    std::ifstream in(vtkfilename.c_str(), std::ios_base::binary);
    if (!in) {
        vtkfilename += ".pvd";
        in.clear();
        in.open(vtkfilename.c_str(), std::ios_base::binary);
        if (!in) return false;
    }
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}
} // namespace

namespace WbVtkXmlFiles
{
std::string timeStepText(double timestep)
{
    // The finite test and the limit of 1e15 keep the cast within the range of long long. 5.0 gives
    // "5", while 0.1 takes the path below and gives "0.10000000000000001".
    if (std::isfinite(timestep) && timestep == std::floor(timestep) && std::fabs(timestep) < 1e15) {
        return std::to_string(static_cast<long long>(timestep));
    }
    std::ostringstream s;
    s.precision(17);
    s << timestep;
    return s.str();
}

// Replaces any old collection of that name. For two files, sepGroups gives groups 0 and 1, both
// with part 0; otherwise both are in group 0 with parts 0 and 1.
std::string writeCollection(const std::string &filename, const std::vector<std::string> &filenames, double timestep,
                            bool sepGroups, const std::string &endTag)
{
    const std::string vtkfilename = filename + ".pvd";
    std::ofstream out;
    if (!FileAccess::openOutputFile(out, vtkfilename, std::ios_base::out))
        throw UbException(UB_EXARGS, "couldn't open file " + vtkfilename);

    const std::string step = timeStepText(timestep);
    out << pvdHeader;
    int group = 0, part = 0;
    for (const auto &f : filenames) {
        writeDataSet(out, step, group, part, f);
        if (sepGroups)
            group++;
        else
            part++;
    }
    out << endTag;
    FileAccess::closeOutputFile(out, vtkfilename);
    return vtkfilename;
}

// Falls back to writeCollection when there is no collection yet, so a caller can use this from the
// first time step on. Entries already present for the same time step are kept, not replaced.
std::string addFilesToCollection(const std::string &filename, const std::vector<std::string> &filenames,
                                 double timestep, bool sepGroups, const std::string &endTag)
{
    std::string vtkfilename, text;
    if (!readExisting(filename, vtkfilename, text))
        return writeCollection(filename, filenames, timestep, sepGroups, endTag);

    const std::string step = timeStepText(timestep);
    // The size comparison comes first because the later positions subtract endTag.size() and 1
    // from an unsigned size, which must not wrap around.
    const bool intact =
        text.size() > endTag.size() && text.compare(text.size() - endTag.size(), endTag.size(), endTag) == 0 &&
        text[text.size() - endTag.size() - 1] == '\n' && text.compare(0, pvdHeader.size(), pvdHeader) == 0;

    std::fstream out;
    if (intact) {
        // Overwrite the line feed before the closing text: the new entries follow the last one.
        out.open(vtkfilename.c_str(), std::ios_base::in | std::ios_base::out | std::ios_base::binary);
        if (!out) throw UbException(UB_EXARGS, "couldn't open file " + vtkfilename);
        // With 200 bytes of text and a closing text of 30, writing starts at offset 169. As soon
        // as one entry is added, the output covers the old closing text completely, so the file
        // needs no truncation.
        out.seekp(static_cast<std::streamoff>(text.size() - endTag.size() - 1));
    } else {
        // Not a collection this writer can extend in place: write it anew with the entries it holds.
        out.open(vtkfilename.c_str(), std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
        if (!out) throw UbException(UB_EXARGS, "couldn't open file " + vtkfilename);
        out << pvdHeader;
        // Only the DataSet elements survive; all other text of the old file is replaced by the
        // header and endTag.
        for (const auto &set : existingDataSets(text)) out << "       " << set << "\n";
    }

    int group = 0;
    for (std::size_t i = 0; i < filenames.size(); ++i) {
        writeDataSet(out, step, group, static_cast<int>(i), filenames[i]);
        if (sepGroups) group++;
    }
    out << endTag;
    out.flush();
    // The state is taken after the flush and before the close, so that errors from either step are
    // noticed. closeOutputFile takes an ofstream and cannot serve this fstream.
    const bool ok = out.good();
    out.close();
    if (!ok || out.fail()) throw UbException(UB_EXARGS, "couldn't write file " + vtkfilename);
    return vtkfilename;
}

// The comparison is strict: with entries at 5, 10 and 15 and a timestep of 10, only 5 stays and
// the result is 2.
int keepCollectionBefore(const std::string &filename, double timestep, const std::string &endTag)
{
    std::string vtkfilename, text;
    if (!readExisting(filename, vtkfilename, text)) return 0;

    std::vector<std::string> kept;
    int dropped = 0;
    for (const std::string &set : existingDataSets(text)) {
        const std::string key   = "timestep=\"";
        const std::size_t begin = set.find(key);
        // strtod stops at the closing quote. An entry without a timestep attribute counts as step
        // 0.
        const double step = begin == std::string::npos ? 0.0 : std::strtod(set.c_str() + begin + key.size(), nullptr);
        if (step < timestep)
            kept.push_back(set);
        else
            dropped++;
    }
    // With nothing to drop, the file is left untouched.
    if (dropped == 0) return 0;

    std::ofstream out;
    if (!FileAccess::openOutputFile(out, vtkfilename, std::ios_base::out | std::ios_base::trunc))
        throw UbException(UB_EXARGS, "couldn't open file " + vtkfilename);
    out << pvdHeader;
    for (const std::string &set : kept) out << "       " << set << "\n";
    out << endTag;
    FileAccess::closeOutputFile(out, vtkfilename);
    return dropped;
}

// The arguments are checked before the file is opened, so a rejected call neither creates nor
// truncates a file. The piece sources are written exactly as passed.
std::string writeParallelFile(const std::string &writerName, const std::string &filename,
                              const std::vector<std::string> &pieceSources,
                              const std::vector<std::string> &pointDataNames,
                              const std::vector<std::string> &pointDataTypes,
                              const std::vector<std::string> &cellDataNames)
{
    const std::string vtkfilename = filename + ".pvtu";
    // The types are read by the index of the names further down, so both lists must have equal
    // length.
    if (pointDataTypes.size() != pointDataNames.size())
        throw UbException(UB_EXARGS, "parallel file " + vtkfilename + ": " + std::to_string(pointDataTypes.size()) +
                                         " point data types for " + std::to_string(pointDataNames.size()) +
                                         " point data names");
    for (const auto &t : pointDataTypes)
        if (t != "Float32" && t != "Float64")
            throw UbException(UB_EXARGS, "parallel file " + vtkfilename + ": point data type \"" + t +
                                             "\" is neither Float32 nor Float64");

    UBLOG(logDEBUG1, writerName << "::writeParallelFile to " << vtkfilename << " - start");

    std::ofstream out;
    if (!FileAccess::openOutputFile(out, vtkfilename, std::ios_base::out))
        throw UbException(UB_EXARGS, "couldn't open file " + vtkfilename);

    out << "<VTKFile type=\"PUnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n";
    out << "  <PUnstructuredGrid GhostLevel=\"0\">\n";
    out << "    <PPoints>\n";
    out << "      <PDataArray type=\"Float32\" NumberOfComponents=\"3\"/>\n";
    out << "    </PPoints>\n";
    out << "    <PPointData>\n";
    for (std::size_t i = 0; i < pointDataNames.size(); ++i)
        out << "      <PDataArray type=\"" << pointDataTypes[i] << "\" Name=\""
            << FileAccess::xmlEscape(pointDataNames[i]) << "\"/>\n";
    out << "    </PPointData>\n";
    // The cell section is omitted when there are no cell arrays, whereas the point section is
    // written even if empty.
    if (!cellDataNames.empty()) {
        out << "    <PCellData>\n";
        for (const auto &n : cellDataNames)
            out << "      <PDataArray type=\"Float32\" Name=\"" << FileAccess::xmlEscape(n) << "\"/>\n";
        out << "    </PCellData>\n";
    }
    for (const auto &s : pieceSources) out << "    <Piece Source=\"" << s << "\"/>\n";
    out << "  </PUnstructuredGrid>\n";
    out << "</VTKFile>\n";
    FileAccess::closeOutputFile(out, vtkfilename);

    UBLOG(logDEBUG1, writerName << "::writeParallelFile to " << vtkfilename << " - end");
    return vtkfilename;
}
} // namespace WbVtkXmlFiles
