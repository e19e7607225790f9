#pragma once

#include <string>
#include <vector>

/// Collection (".pvd") and parallel (".pvtu") files shared by the two VTK XML writers.
namespace WbVtkXmlFiles
{
/// Time step as collection text: integral steps exactly, others with round-trip precision.
std::string timeStepText(double timestep);

std::string writeCollection(const std::string &filename, const std::vector<std::string> &filenames, double timestep,
                            bool sepGroups, const std::string &endTag);

std::string addFilesToCollection(const std::string &filename, const std::vector<std::string> &filenames,
                                 double timestep, bool sepGroups, const std::string &endTag);

/// Rewrites an existing collection (filename with or without ".pvd") with only its entries of
/// time steps before `timestep`; no file, nothing to do. Returns the number of entries dropped.
int keepCollectionBefore(const std::string &filename, double timestep, const std::string &endTag);

/// Parallel file; point array i is declared with pointDataTypes[i] ("Float32" or "Float64"),
/// cell arrays as "Float32", the type every piece writer gives them.
std::string writeParallelFile(const std::string &writerName, const std::string &filename,
                              const std::vector<std::string> &pieceSources,
                              const std::vector<std::string> &pointDataNames,
                              const std::vector<std::string> &pointDataTypes,
                              const std::vector<std::string> &cellDataNames);
} // namespace WbVtkXmlFiles
