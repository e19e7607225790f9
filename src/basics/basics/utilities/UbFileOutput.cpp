/*
 * Flushes and closes a file still open on destruction; the extension needs a dot behind the last
 * slash, so "out.d/log" has none.
 */
#include "basics/utilities/UbFileOutput.h"

UbFileOutput::~UbFileOutput()
{
    if (outfile.is_open()) {
        outfile.flush();
        outfile.close();
    }
}

std::string UbFileOutput::getFileExtension()
{
    std::size_t slash = filename.rfind('/');
    if (slash == std::string::npos) slash = 0;
    const std::size_t point = filename.rfind('.');
    if (point != std::string::npos && point > slash) return filename.substr(point + 1);
    return "";
}
