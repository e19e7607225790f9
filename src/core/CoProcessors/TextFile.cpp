/*
 * Turns stream failures into exceptions, so a caller that returns normally from both functions has
 * its output handed to the system.
 */
#include "CoProcessors/TextFile.h"

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

namespace TextFile
{
void open(std::ofstream &out, const std::string &name, std::ios_base::openmode mode)
{
    mode |= std::ios_base::out;
    out.open(name.c_str(), mode);
    if (out) return;
    out.clear();
    const std::string dir = UbSystem::getPathFromString(name);
    if (!dir.empty()) {
        UbSystem::makeDirectory(dir, 3);
        out.open(name.c_str(), mode);
    }
    if (!out) throw UbException(UB_EXARGS, "couldn't open file " + name);
}

void close(std::ofstream &out, const std::string &name)
{
    // The close flushes the buffer, so the test below also sees errors of earlier writes.
    out.close();
    if (!out) throw UbException(UB_EXARGS, "couldn't write file " + name);
}
} // namespace TextFile
