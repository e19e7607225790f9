#pragma once

#include <string>

#include "basics/utilities/UbFileInput.h"

/// Reads back what UbFileOutputBinary writes. A failed open or an early end of the file
/// only leaves the stream failed; the text look-ups of the ASCII input are refused.
class UbFileInputBinary final : public UbFileInput
{
public:
    UbFileInputBinary() = default;
    explicit UbFileInputBinary(const std::string &name);

    bool open(const std::string &name) override;

    /// Both consume the bytes up to and including the next line feed.
    void skipLine() override;
    void readLine() override;
    std::string readStringLine() override;
    int readInteger() override;
    std::size_t readSize_t() override;
    double readDouble() override;
    float readFloat() override;
    bool readBool() override;
    char readChar() override;
    /// The next word after blanks and tabs, ended by a 0 byte, tab, line feed or blank.
    std::string readString() override;
    std::string readLineTill(const char stop) override;
    std::string parseString() override;

    bool containsString(const std::string &var) override;
    void setPosAfterLineWithString(const std::string &var) override;
    int readIntegerAfterString(const std::string &var) override;
    double readDoubleAfterString(const std::string &var) override;
    bool readBoolAfterString(const std::string &var) override;
    std::string readStringAfterString(const std::string &var) override;

    FILETYPE getFileType() override { return BINARY; }

private:
    template <typename T>
    T readRaw()
    {
        T value{};
        infile.read(reinterpret_cast<char *>(&value), sizeof(T));
        return value;
    }
};
