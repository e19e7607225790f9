/*
 * Gathers caller records in the order they are added and renders them as text on request. Each
 * constructor stores its first record through addInfo, so a handler can add further records before
 * rethrowing and they appear in later reports. The base class gets an empty text because what() is
 * built from the records.
 */
#include "basics/utilities/UbException.h"

#include <sstream>

// During construction the virtual call reaches this class's addInfo, even if a subclass overrides
// it.
UbException::UbException(const std::string &str) : std::runtime_error("") { this->addInfo(str); }

UbException::UbException(const std::string &file, const int &line, const std::string &err_str) : std::runtime_error("")
{
    this->addInfo(file, line, "unknown", err_str);
}

UbException::UbException(const std::string &file, const int &line, const std::string &function,
                         const std::string &err_str)
    : std::runtime_error("")
{
    this->addInfo(file, line, function, err_str);
}

UbException::~UbException() noexcept = default;

const char *UbException::what() const noexcept
{
    // The text is kept in a member because the returned pointer must outlive the call. The next
    // call of what() rewrites it, so copy the text if it is needed longer.
    reportBuffer = this->toString();
    return reportBuffer.c_str();
}

void UbException::addInfo(const std::string &err_str)
{
    // Placeholders fill the unknown location, so the record has the same four fields as others and
    // the renderers need no special case.
    exceptionData.push_back(ExceptionData("-", 0, "unknown", err_str));
}

void UbException::addInfo(const std::string &file, const int &line, const std::string &function,
                          const std::string &err_str)
{
    exceptionData.push_back(ExceptionData(file, line, function, err_str));
}

std::vector<std::string> UbException::getInfo() const
{
    std::vector<std::string> infos;
    for (const ExceptionData &d : exceptionData) {
        std::ostringstream os;
        os << val<1>(d) << ", " << val<2>(d) << ", " << val<3>(d) << ", " << val<4>(d);
        infos.push_back(os.str());
    }
    return infos;
}

std::string UbException::toString() const
{
    std::ostringstream os;
    for (std::size_t i = 0; i < exceptionData.size(); ++i) {
        const ExceptionData &d = exceptionData[i];
        os << "caller[" << i << "]\n";
        os << "  - file:     " << val<1>(d) << "\n";
        os << "  - line:     " << val<2>(d) << "\n";
        os << "  - function: " << val<3>(d) << "\n";
        os << "  - what:     " << val<4>(d) << "\n";
    }
    return os.str();
}

std::vector<std::string> UbException::getMessages() const
{
    std::vector<std::string> messages;
    for (const ExceptionData &d : exceptionData) messages.push_back(val<4>(d));
    return messages;
}

std::string UbException::getMessage() const
{
    // front() must not be called on an empty list, which a subclass could leave behind since the
    // records are protected.
    if (exceptionData.empty()) return std::string();
    const ExceptionData &d = exceptionData.front();
    std::ostringstream os;
    os << val<4>(d) << " (" << val<1>(d) << ":" << val<2>(d) << ")";
    return os.str();
}
