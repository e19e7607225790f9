#pragma once

#include <cxxabi.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "basics/utilities/UbException.h"

/// The program's configuration: "key = value" lines, "#" starts a comment anywhere on a line.
/// Keys and values are trimmed; a later line overrides an earlier one. Every query of a key
/// the file does not hold throws.
class ConfigurationFile
{
public:
    /// Adds the pairs of the file to the table; throws when the file cannot be read.
    bool load(const std::string &file);
    /// Adds the pairs of a configuration text (the contents of such a file).
    void loadText(const std::string &text);
    void clear()
    {
        data.clear();
        repeated.clear();
    }
    bool contains(const std::string &key) const { return data.find(key) != data.end(); }
    /// The keys of the table, in order.
    std::vector<std::string> keys() const;
    /// Keys given on more than one line of one loaded text (the later line won).
    const std::set<std::string> &repeatedKeys() const { return repeated; }

    /// The value text whole, inner blanks included.
    std::string getString(const std::string &key) const;

    /// The value converted whole: a string gives its first word; a number must use the whole text
    /// (an integer in the range of int, a finite floating-point number); a bool is "true" or "1",
    /// "false" or "0". Anything else throws with the key's name.
    template <class T>
    T getValue(const std::string &key) const;

    /// The value split at blanks, tabs, line ends, ";" and ","; empty pieces dropped; every
    /// piece converted whole as by getValue.
    template <class T>
    std::vector<T> getVector(const std::string &key) const;

    /// One number from its whole text; throws " cannot convert ..." otherwise.
    template <class T>
    T fromString(const std::string &str) const;

    void split(std::vector<std::string> &lst, const std::string &input, const std::string &separators,
               bool removeEmpty = true) const;

    static std::string trim(const std::string &s);

private:
    void read(std::istream &in);

    std::map<std::string, std::string> data;
    std::set<std::string> repeated;
};

namespace configuration_detail
{
/// "int", "double": the type as the source spells it.
template <class T>
std::string typeName()
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}
} // namespace configuration_detail

inline std::vector<std::string> ConfigurationFile::keys() const
{
    std::vector<std::string> result;
    for (const auto &pair : data) result.push_back(pair.first);
    return result;
}

inline std::string ConfigurationFile::trim(const std::string &s)
{
    const char *ws      = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return std::string();
    const std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

inline bool ConfigurationFile::load(const std::string &file)
{
    std::ifstream in(file.c_str());
    if (!in.good()) throw UbException(UB_EXARGS, "Cannot read configuration file " + file + "!");
    read(in);
    return true;
}

inline void ConfigurationFile::loadText(const std::string &text)
{
    std::istringstream in(text);
    read(in);
}

inline void ConfigurationFile::read(std::istream &in)
{
    std::string line;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (trim(line).empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key   = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key.empty() || value.empty()) continue;
        if (!seen.insert(key).second) repeated.insert(key);
        data[key] = value;
    }
}

inline std::string ConfigurationFile::getString(const std::string &key) const
{
    const auto it = data.find(key);
    if (it == data.end()) throw UbException(UB_EXARGS, "The parameter \"" + key + "\" is missing!");
    return it->second;
}

namespace configuration_detail
{
inline bool parse(const std::string &str, int &x)
{
    if (str.empty() || std::isspace(static_cast<unsigned char>(str[0]))) return false;
    errno             = 0;
    char *end         = nullptr;
    const long long v = std::strtoll(str.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    x = static_cast<int>(v);
    return true;
}

inline bool parse(const std::string &str, double &x)
{
    if (str.empty() || std::isspace(static_cast<unsigned char>(str[0]))) return false;
    errno          = 0;
    char *end      = nullptr;
    const double v = std::strtod(str.c_str(), &end);
    if (errno == ERANGE || *end != '\0' || !std::isfinite(v)) return false;
    x = v;
    return true;
}
} // namespace configuration_detail

template <class T>
T ConfigurationFile::fromString(const std::string &str) const
{
    T x{};
    if (!configuration_detail::parse(str, x))
        throw UbException(UB_EXARGS,
                          " cannot convert \"" + str + "\" to type <" + configuration_detail::typeName<T>() + ">");
    return x;
}

template <class T>
T ConfigurationFile::getValue(const std::string &key) const
{
    const std::string str = getString(key);
    try {
        return fromString<T>(str);
    } catch (const UbException &) {
        throw UbException(UB_EXARGS, "The parameter \"" + key + "\":" + " cannot convert \"" + str + "\" to type <" +
                                         configuration_detail::typeName<T>() + ">");
    }
}

template <>
inline std::string ConfigurationFile::getValue<std::string>(const std::string &key) const
{
    std::istringstream iss(getString(key));
    std::string word;
    iss >> word;
    return word;
}

template <>
inline bool ConfigurationFile::getValue<bool>(const std::string &key) const
{
    const std::string str = getString(key);
    if (str == "true" || str == "1") return true;
    if (str == "false" || str == "0") return false;
    throw UbException(UB_EXARGS, "The parameter \"" + key + "\" must be true or false, it is \"" + str + "\"!");
}

template <class T>
std::vector<T> ConfigurationFile::getVector(const std::string &key) const
{
    std::vector<std::string> pieces;
    split(pieces, getString(key), "\t\n\r;, ", true);
    std::vector<T> values;
    for (const std::string &p : pieces) {
        if (p.empty()) continue;
        T x{};
        if (!configuration_detail::parse(p, x))
            throw UbException(UB_EXARGS, "The parameter \"" + key + "\": cannot convert \"" + p + "\" to type <" +
                                             configuration_detail::typeName<T>() + ">");
        values.push_back(x);
    }
    return values;
}

inline void ConfigurationFile::split(std::vector<std::string> &lst, const std::string &input,
                                     const std::string &separators, bool removeEmpty) const
{
    std::string word;
    for (char c : input) {
        if (separators.find(c) == std::string::npos) {
            word += c;
        } else {
            if (!word.empty() || !removeEmpty) lst.push_back(word);
            word.clear();
        }
    }
    if (!word.empty() || !removeEmpty) lst.push_back(word);
}
