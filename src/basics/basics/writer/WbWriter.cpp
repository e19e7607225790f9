/*
 * Supplies what concrete writers share: default output methods that refuse the call, and helpers
 * for opening, closing, checking and escaping. Each default ends in notImplemented, so calling an
 * output a writer does not provide throws instead of silently producing nothing. The file helpers
 * belong together: openOutputFile reports failure by its result, leaving the message to the
 * caller, while closeOutputFile throws if any write was lost.
 */
#include "basics/writer/WbWriter.h"

#include <typeinfo>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

// Must never return, because the methods below have a string result but no return statement. The
// class name in the message is whatever typeid yields, which some compilers give in encoded form.
void WbWriter::notImplemented() const
{
    throw UbException(UB_EXARGS, "not implemented for " + std::string(typeid(*this).name()));
}

// The parameters of these defaults stay unnamed because none is used.
std::string WbWriter::writeNodes(const std::string &, const Nodes &) { notImplemented(); }
std::string WbWriter::writeNodesWithNodeData(const std::string &, const Nodes &, const Names &, const Data &)
{
    notImplemented();
}
std::string WbWriter::writeNodesWithNodeDataDouble(const std::string &, const NodesDouble &, const Names &,
                                                   const Data &)
{
    notImplemented();
}
std::string WbWriter::writeLines(const std::string &, const Nodes &, const std::vector<UbTupleInt2> &)
{
    notImplemented();
}
std::string WbWriter::writeLinesWithNodeData(const std::string &, const Nodes &, const std::vector<UbTupleInt2> &)
{
    notImplemented();
}
std::string WbWriter::writeTriangles(const std::string &, const Nodes &, const std::vector<UbTupleInt3> &)
{
    notImplemented();
}
std::string WbWriter::writeTrianglesWithNodeData(const std::string &, const Nodes &, const std::vector<UbTupleInt3> &,
                                                 const Names &, const Data &)
{
    notImplemented();
}
std::string WbWriter::writeQuads(const std::string &, const Nodes &, const std::vector<UbTupleInt4> &)
{
    notImplemented();
}
std::string WbWriter::writeQuadsWithNodeData(const std::string &, const Nodes &, const std::vector<UbTupleInt4> &,
                                             const Names &, const Data &)
{
    notImplemented();
}
std::string WbWriter::writeQuadsWithCellData(const std::string &, const Nodes &, const std::vector<UbTupleInt4> &,
                                             const Names &, const Data &)
{
    notImplemented();
}
std::string WbWriter::writeQuadsWithNodeAndCellData(const std::string &, const Nodes &,
                                                    const std::vector<UbTupleInt4> &, const Names &, const Data &,
                                                    const Names &, const Data &)
{
    notImplemented();
}
std::string WbWriter::writeOcts(const std::string &, const Nodes &, const std::vector<UbTupleInt8> &)
{
    notImplemented();
}
std::string WbWriter::writeOctsWithCellData(const std::string &, const Nodes &, const std::vector<UbTupleInt8> &,
                                            const Names &, const Data &)
{
    notImplemented();
}
std::string WbWriter::writeOctsWithNodeData(const std::string &, const Nodes &, const std::vector<UbTupleUInt8> &,
                                            const Names &, const Data &)
{
    notImplemented();
}

// Existing content is discarded whatever mode says, since out and trunc are always added. A
// missing directory is handled by creating it after the first failure and trying once more.
bool WbWriter::openOutputFile(std::ofstream &out, const std::string &name, std::ios_base::openmode mode)
{
    out.open(name.c_str(), mode | std::ios_base::out | std::ios_base::trunc);
    if (!out) {
        // Clears the error of the first attempt before the stream is used again.
        out.clear();
        const std::string path = UbSystem::getPathFromString(name);
        // An empty path leaves no directory to create, so the first failure stands.
        if (!path.empty()) {
            UbSystem::makeDirectory(path, 3);
            out.open(name.c_str(), mode | std::ios_base::out | std::ios_base::trunc);
        }
    }
    return out.is_open() && out.good();
}

void WbWriter::closeOutputFile(std::ofstream &out, const std::string &name)
{
    // Flushing first brings out errors of data still in the stream buffer, for instance on a full
    // disk. The result is saved before close, and fail is asked afterwards for errors of the close
    // itself.
    out.flush();
    const bool written = out.good();
    out.close();
    if (!written || out.fail()) throw UbException(UB_EXARGS, "couldn't write file " + name);
}

// Requires an array for every name, each with exactly count values; surplus arrays are accepted
// and not examined. The first test also makes data[i] valid in the loop. The text in what only
// completes the message.
void WbWriter::checkDataSizes(const Names &names, const Data &data, std::size_t count, const char *what)
{
    if (data.size() < names.size())
        throw UbException(UB_EXARGS, "fewer data arrays (" + std::to_string(data.size()) + ") than data names (" +
                                         std::to_string(names.size()) + ")");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (data[i].size() != count)
            throw UbException(UB_EXARGS, "data array \"" + names[i] + "\" holds " + std::to_string(data[i].size()) +
                                             " values, expected one per " + what + " (" + std::to_string(count) + ")");
}

// Works on single characters of the input, so the ampersands it inserts are not escaped again: a<b
// becomes a&lt;b.
std::string WbWriter::xmlEscape(const std::string &s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&apos;"; break;
            default: r += c;
        }
    }
    return r;
}

// XML forbids two adjacent hyphens inside a comment. The search restarts after each replacement
// because a new pair can remain: "---" becomes "- --" and then "- - -". Each pass removes one
// adjacent pair, so the loop ends.
std::string WbWriter::xmlCommentSafe(std::string s)
{
    std::size_t pos;
    while ((pos = s.find("--")) != std::string::npos) s.replace(pos, 2, "- -");
    return s;
}
