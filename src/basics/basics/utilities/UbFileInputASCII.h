#pragma once

#include <istream>
#include <string>

#include "basics/utilities/UbFileInput.h"

/// Text input: reads back the blank-separated tokens of UbFileOutputASCII and
/// looks up values after a key at the start of a line.
class UbFileInputASCII : public UbFileInput
{
public:
    UbFileInputASCII() = default;
    explicit UbFileInputASCII(const std::string &name);

    bool open(const std::string &name) override;

    // the state of the text being read
    bool operator!() override { return !(*input); }
    bool isOpen() override { return !!(*input); }
    bool eof() override { return input->eof(); }

    void skipLine() override;
    void readLine() override;
    std::string readStringLine() override;
    int readInteger() override;
    long long readLongLong();
    std::size_t readSize_t() override;
    double readDouble() override;
    float readFloat() override;
    bool readBool() override;
    char readChar() override;
    std::string readString() override;
    std::string readLineTill(const char stop) override;
    std::string parseString() override;

    bool containsString(const std::string &var) override;
    void setPosAfterLineWithString(const std::string &var) override;
    int readIntegerAfterString(const std::string &var) override;
    double readDoubleAfterString(const std::string &var) override;
    bool readBoolAfterString(const std::string &var) override;
    std::string readStringAfterString(const std::string &var) override;

    FILETYPE getFileType() override { return ASCII; }

protected:
    /// The text every read takes from: the file unless a derived input supplies another.
    std::istream *input{ &infile };

private:
    /// Positions the stream after the first line that begins with var; false
    /// when no complete line does.
    bool findLineWithString(const std::string &var, std::string &line);
    /// The rest of the line after the key, without leading blanks and tabs.
    std::string restOfLineAfterString(const std::string &var);
};
