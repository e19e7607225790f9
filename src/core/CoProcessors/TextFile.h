#pragma once

#include <fstream>
#include <string>

namespace TextFile
{
/// Opens `name` with `mode` (out is added); when that fails, creates its directory and tries
/// once more. Throws UbException "couldn't open file <name>" when the second open fails too.
void open(std::ofstream &out, const std::string &name, std::ios_base::openmode mode = std::ios_base::app);
/// Closes `out`. Throws UbException "couldn't write file <name>" when a write or the close
/// failed (a full disk).
void close(std::ofstream &out, const std::string &name);
} // namespace TextFile
