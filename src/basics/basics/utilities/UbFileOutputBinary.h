#pragma once

#include <string>

#include "basics/utilities/UbFileOutput.h"

/// Binary output: values in the machine's native layout, no separators; a text is written
/// as its blank-separated words, each ended by a 0 byte. Widths are ignored.
class UbFileOutputBinary final : public UbFileOutput
{
public:
    UbFileOutputBinary() = default;
    /// Truncates the file; with createPath a missing directory is created.
    explicit UbFileOutputBinary(const std::string &name, const bool &createPath = true);
    UbFileOutputBinary(const std::string &name, CREATEOPTION opt, const bool &createPath = true);

    /// INANDOUTFILE and unknown options throw after the previous file has been closed.
    bool open(const std::string &name, CREATEOPTION opt = OVERWRITEFILE) override;

    void writeInteger(const int &value, const int &width = 0) override;
    void writeDouble(const double &value, const int &width = 0) override;
    void writeFloat(const float &value, const int &width = 0) override;
    void writeBool(const bool &value, const int &width = 0) override;
    void writeSize_t(const std::size_t &value, const int &width = 0) override;
    void writeChar(const char &value, const int &width = 0) override;
    void writeString(const std::string &value, const int &width = 0) override;
    /// Refused: a text without terminators cannot be read back.
    void writeStringOnly(const std::string &value) override;
    void writeLine(const std::string &value, const int &width = 0) override;
    void writeLine() override;

    void writeCommentLine(const std::string &line) override;
    void writeCommentLine(char indicator, const std::string &line) override;
    void writeCopyOfFile(const std::string &sourceFileName) override;

    /// Refused: binary values have no precision.
    void setPrecision(const int &precision) override;
    int getPrecision() override;

    FILETYPE getFileType() override { return BINARY; }

private:
    template <typename T>
    void writeRaw(const T &value)
    {
        outfile.write(reinterpret_cast<const char *>(&value), sizeof(T));
    }
};
