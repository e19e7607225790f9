#pragma once

#include <sstream>
#include <string>
#include <typeinfo>

#include "basics/utilities/UbException.h"

namespace UbSystem
{
/// The value as text, written with the given stream precision (default notation).
template <typename T>
std::string toString(const T &value, const int &precision = 15)
{
    std::ostringstream out;
    out.precision(precision);
    out << value;
    return out.str();
}

/// The value read from the text by stream extraction; throws when nothing readable is found.
template <typename T>
T stringTo(const std::string &s)
{
    std::istringstream iss(s);
    T x;
    if (!(iss >> x))
        throw UbException(UB_EXARGS, " cannot convert \"" + s + "\" to type <" + std::string(typeid(x).name()) + ">");
    return x;
}

/// Local time as yyyy.mm.dd@hh.mm.ss.
std::string getTimeStamp();

/// Creates the directory with all missing parents; up to attemptions tries, 0.5 s apart.
bool makeDirectory(const std::string &dir, const unsigned int &attemptions = 3);

/// Directory part of a path (before the last slash), empty without a slash.
std::string getPathFromString(const std::string &fileStringWithPath);

/// Replaces every occurrence of toFind by replaceWith, never searching inserted text.
std::string replaceInString(std::string original, const std::string &toFind, const std::string &replaceWith);
} // namespace UbSystem
