/*
 * Closes the stream on destruction and takes the extension after the last dot, unless a slash
 * follows: "a.b/c" gives none.
 */
#include "basics/utilities/UbFileInput.h"

UbFileInput::~UbFileInput()
{
    if (infile.is_open()) infile.close();
}

std::string UbFileInput::getFileExtension()
{
    std::size_t slash = filename.rfind('/');
    if (slash == std::string::npos) slash = 0;
    const std::size_t point = filename.rfind('.');
    if (point != std::string::npos && point > slash) return filename.substr(point + 1);
    return "";
}
