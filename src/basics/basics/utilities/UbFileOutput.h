/*
 * Defines the interface through which typed values are written to a file, with the format left to
 * derived outputs. The base holds the stream, the file name and the comment indicator, and its
 * state queries, flush and close act on that stream. Writes return nothing, so a failed write
 * shows only in the stream state.
 */
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

/// Abstract output file of the object serialisation.
class UbFileOutput
{
public:
    // OVERWRITEFILE empties an existing file, APPENDTOFILE writes behind its end, and INANDOUTFILE
    // keeps the content and starts writing at the beginning, which needs an existing file.
    enum CREATEOPTION { OVERWRITEFILE = 0, INANDOUTFILE = 1, APPENDTOFILE = 2 };
    enum FILETYPE { ASCII = 0, BINARY = 1 };

    UbFileOutput() = default;
    explicit UbFileOutput(const std::string &name) : filename(name) {}
    UbFileOutput(const UbFileOutput &)            = delete;
    UbFileOutput &operator=(const UbFileOutput &) = delete;
    virtual ~UbFileOutput();

    virtual bool open(const std::string &name, CREATEOPTION opt) = 0;

    virtual bool operator!() { return !(outfile); }
    // Turns false after a failed write too, for example on a full disk.
    virtual bool isOpen() { return !(!(outfile)); }
    virtual void flush() { outfile.flush(); }
    virtual void close() { outfile.close(); }

    // The width is a minimum for text output, padded with blanks; 0 means no padding.
    virtual void writeInteger(const int &value, const int &width = 0)        = 0;
    virtual void writeDouble(const double &value, const int &width = 0)      = 0;
    virtual void writeFloat(const float &value, const int &width = 0)        = 0;
    virtual void writeBool(const bool &value, const int &width = 0)          = 0;
    virtual void writeSize_t(const std::size_t &value, const int &width = 0) = 0;
    virtual void writeChar(const char &value, const int &width = 0)          = 0;
    virtual void writeString(const std::string &value, const int &width = 0) = 0;
    virtual void writeStringOnly(const std::string &value)                   = 0;
    virtual void writeLine(const std::string &value, const int &width = 0)   = 0;
    virtual void writeLine()                                                 = 0;

    virtual void writeCommentLine(const std::string &line)                 = 0;
    virtual void writeCommentLine(char indicator, const std::string &line) = 0;
    virtual void writeCopyOfFile(const std::string &sourceFileName)        = 0;

    // Affects only later calls of writeCommentLine() without an indicator of their own.
    virtual void setCommentIndicator(char indicator) { commentindicator = indicator; }

    virtual void setPrecision(const int &precision) = 0;
    virtual int getPrecision()                      = 0;

    virtual FILETYPE getFileType() = 0;

    virtual std::string getFileExtension();
    virtual std::string getFileName() { return filename; }

protected:
    std::ofstream outfile;
    std::string filename;
    char commentindicator{ 'C' };
};
