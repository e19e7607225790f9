#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "basics/utilities/UbTuple.h"

/// Arguments of a throw site: source file, line and full function signature.
#define UB_EXARGS __FILE__, __LINE__, __PRETTY_FUNCTION__
#define UB_THROW(e) throw e

/// The one exception type. Holds a list of caller records (file, line,
/// function, message); what() renders all of them as one report.
class UbException : public std::runtime_error
{
public:
    using ExceptionData = UbTuple<std::string, int, std::string, std::string>;

    explicit UbException(const std::string &str);
    UbException(const std::string &file, const int &line, const std::string &err_str);
    UbException(const std::string &file, const int &line, const std::string &function, const std::string &err_str);
    UbException(const UbException &)            = default;
    UbException &operator=(const UbException &) = default;

    ~UbException() noexcept override;

    const char *what() const noexcept override;

    virtual void addInfo(const std::string &err_str);
    virtual void addInfo(const std::string &file, const int &line, const std::string &function,
                         const std::string &err_str);
    virtual std::vector<std::string> getInfo() const;
    virtual std::string toString() const;
    /// The messages of the caller records, without their source locations, throw site first.
    std::vector<std::string> getMessages() const;
    /// The message of the throw site with its file and line, on one line.
    std::string getMessage() const;

protected:
    std::vector<ExceptionData> exceptionData;
    mutable std::string reportBuffer;
};
