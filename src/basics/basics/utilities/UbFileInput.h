/*
 * Defines the interface through which typed values are read back from a file and leaves the format
 * to derived inputs. The base holds the stream and its name; derived classes open that stream, and
 * the close and state queries here act on it. Reads return bare values, so a caller learns of a
 * failed stream by querying the state afterwards.
 */
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

/// Abstract input file of the object serialisation.
class UbFileInput
{
public:
    enum FILETYPE { ASCII = 0, BINARY = 1 };

    UbFileInput() = default;
    // Stores the name only; the derived constructor has to open the stream.
    explicit UbFileInput(const std::string &name) : filename(name) {}
    UbFileInput(const UbFileInput &)            = delete;
    UbFileInput &operator=(const UbFileInput &) = delete;
    virtual ~UbFileInput();

    virtual bool operator!() { return !(infile); }
    // Reports the error state of the stream, so it turns false after a failed read as well as
    // after a failed open.
    virtual bool isOpen() { return !(!(infile)); }

    virtual bool open(const std::string &name) = 0;
    virtual void close() { infile.close(); }
    // Turns true once a read has run into the end, not by merely standing there.
    virtual bool eof() { return infile.eof(); }

    virtual void skipLine()                           = 0;
    virtual void readLine()                           = 0;
    virtual std::string readStringLine()              = 0;
    virtual int readInteger()                         = 0;
    virtual std::size_t readSize_t()                  = 0;
    virtual double readDouble()                       = 0;
    virtual float readFloat()                         = 0;
    virtual bool readBool()                           = 0;
    virtual char readChar()                           = 0;
    virtual std::string readString()                  = 0;
    virtual std::string readLineTill(const char stop) = 0;
    virtual std::string parseString()                 = 0;

    virtual void setCommentIndicator(char indicator) { commentindicator = indicator; }

    virtual bool containsString(const std::string &var)               = 0;
    virtual void setPosAfterLineWithString(const std::string &var)    = 0;
    virtual int readIntegerAfterString(const std::string &var)        = 0;
    virtual double readDoubleAfterString(const std::string &var)      = 0;
    virtual bool readBoolAfterString(const std::string &var)          = 0;
    virtual std::string readStringAfterString(const std::string &var) = 0;

    virtual std::string getFileName() { return filename; }
    virtual std::string getFileExtension();

    virtual FILETYPE getFileType() = 0;

protected:
    std::ifstream infile;
    std::string filename;
    char commentindicator{ 'C' };
};
