#pragma once

#include <fstream>
#include <map>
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
    void clear() { data.clear(); }
    bool contains(const std::string &key) const { return data.find(key) != data.end(); }

    /// The value text whole, inner blanks included.
    std::string getString(const std::string &key) const;

    /// The value read by stream extraction (a string gives its first word; a bool is true only for "true").
    template <class T>
    T getValue(const std::string &key) const;

    /// The value split at blanks, tabs, line ends, ";" and ","; empty pieces dropped.
    template <class T>
    std::vector<T> getVector(const std::string &key) const;

    template <class T>
    T fromString(const std::string &str) const;

    void split(std::vector<std::string> &lst, const std::string &input, const std::string &separators,
               bool removeEmpty = true) const;

    static std::string trim(const std::string &s);

private:
    std::map<std::string, std::string> data;
};

inline std::string ConfigurationFile::trim(const std::string &s)
{
    const char *ws = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return std::string();
    const std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

inline bool ConfigurationFile::load(const std::string &file)
{
    std::ifstream in(file.c_str());
    if (!in.good()) throw UbException(UB_EXARGS, "Cannot read configuration file " + file + "!");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (trim(line).empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key.empty() || value.empty()) continue;
        data[key] = value;
    }
    return true;
}

inline std::string ConfigurationFile::getString(const std::string &key) const
{
    const auto it = data.find(key);
    if (it == data.end()) throw UbException(UB_EXARGS, "The parameter \"" + key + "\" is missing!");
    return it->second;
}

template <class T>
T ConfigurationFile::getValue(const std::string &key) const
{
    const std::string str = getString(key);
    std::istringstream iss(str);
    T x{};
    if (!(iss >> x))
        throw UbException(UB_EXARGS, " cannot convert \"" + str + "\" to type <" + std::string(typeid(x).name()) + ">");
    return x;
}

template <>
inline bool ConfigurationFile::getValue<bool>(const std::string &key) const
{
    return getString(key) == "true";
}

template <class T>
T ConfigurationFile::fromString(const std::string &str) const
{
    if (str == "true") return static_cast<T>(1);
    if (str == "false") return static_cast<T>(0);
    std::istringstream iss(str);
    T x{};
    iss >> x;
    return x;
}

template <class T>
std::vector<T> ConfigurationFile::getVector(const std::string &key) const
{
    std::vector<std::string> pieces;
    split(pieces, getString(key), "\t\n\r;, ", true);
    std::vector<T> values;
    for (const std::string &p : pieces)
        if (!p.empty()) values.push_back(fromString<T>(p));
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
