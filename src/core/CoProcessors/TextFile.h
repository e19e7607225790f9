#pragma once

#include <fstream>
#include <string>

namespace TextFile
{
/// Opens `name` with `mode` (out is added); when that fails, creates its directory and tries
/// once more. Throws UbException "couldn't open file <name>" when the second open fails too.
void open(std::ofstream &out, const std::string &name, std::ios_base::openmode mode = std::ios_base::app);
} // namespace TextFile
