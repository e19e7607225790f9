/*
 * Declares the text form of the output, whose tokens are separated by blanks and whose numbers
 * depend on the current precision. An object is either constructed with a name, which throws if
 * the file cannot be opened, or default-constructed and then opened, which reports failure by its
 * result.
 */
#pragma once

#include <string>

#include "basics/utilities/UbFileOutput.h"

/// Text output: every value is written as its text followed by one blank.
class UbFileOutputASCII final : public UbFileOutput
{
public:
    // Keeps the stream's default precision of 6 until setPrecision() is called.
    UbFileOutputASCII() = default;
    // Empties an existing file. A double can need 17 digits to read back exactly, so raise the
    // precision where that matters.
    explicit UbFileOutputASCII(const std::string &name, const bool &createPath = true, const int &precision = 15);
    UbFileOutputASCII(const std::string &name, CREATEOPTION opt, const bool &createPath = true,
                      const int &precision = 15);
    ~UbFileOutputASCII() override;

    // Creates no directory, unlike the constructors.
    bool open(const std::string &name, CREATEOPTION opt = OVERWRITEFILE) override;

    void writeInteger(const int &value, const int &width = 0) override;
    void writeDouble(const double &value, const int &width = 0) override;
    void writeFloat(const float &value, const int &width = 0) override;
    void writeBool(const bool &value, const int &width = 0) override;
    void writeSize_t(const std::size_t &value, const int &width = 0) override;
    void writeChar(const char &value, const int &width = 0) override;
    void writeString(const std::string &value, const int &width = 0) override;
    void writeStringOnly(const std::string &value) override;
    void writeLine(const std::string &value, const int &width = 0) override;
    void writeLine() override;

    void writeCommentLine(const std::string &line) override;
    void writeCommentLine(char indicator, const std::string &line) override;
    void writeCopyOfFile(const std::string &sourceFileName) override;

    void setPrecision(const int &precision) override;
    int getPrecision() override { return static_cast<int>(outfile.precision()); }

    FILETYPE getFileType() override { return ASCII; }
};
