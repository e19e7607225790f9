#pragma once

#include <sstream>
#include <string>

#include "basics/utilities/UbFileInputASCII.h"

/// The text input over a copy of a string: every read, look-up and state query takes from
/// the string, so code written against UbFileInput can parse it. The file name is empty.
class UbStringInputASCII final : public UbFileInputASCII
{
public:
    explicit UbStringInputASCII(const std::string &text);

    /// The next character that is not white space.
    char readChar() override;
    bool readBool() override;

    std::string getFileName() override { return filename; }
    FILETYPE getFileType() override { return ASCII; }

private:
    std::istringstream text;
};
