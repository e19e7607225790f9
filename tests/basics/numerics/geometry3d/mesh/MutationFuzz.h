#pragma once

// Mutations of a valid input for the reader fuzz tests: each keeps most of the input and
// changes bytes, digits, signs or whole lines, so the reader gets past its first checks.

#include <random>
#include <string>

namespace fuzz
{
inline std::string mutate(std::string text, std::mt19937 &rng)
{
    static const std::string pieces[] = { "0",     "-1",  "9",    "2147483647", "4294967296", "-2147483648",
                                          "1e308", "nan", " ",    "\n",         "\t",         ".",
                                          "-",     "\0",  "\xff", "vertex",     "endsolid" };
    auto pick         = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const int changes = 1 + static_cast<int>(pick(4));
    for (int c = 0; c < changes; ++c) {
        if (text.empty()) text = "0";
        const std::size_t pos = pick(text.size());
        switch (pick(7)) {
            case 0: text[pos] = static_cast<char>(pick(256)); break; // any byte
            case 1: text.erase(pos, 1 + pick(8)); break;             // bytes removed
            case 2: text.insert(pos, pieces[pick(sizeof(pieces) / sizeof(pieces[0]))]); break;
            case 3:
                if (text[pos] >= '0' && text[pos] <= '9') text[pos] = static_cast<char>('0' + pick(10));
                break;
            case 4: text.resize(pos); break; // truncated
            case 5: {                        // a line doubled
                const std::size_t start = text.rfind('\n', pos);
                const std::size_t from  = start == std::string::npos ? 0 : start + 1;
                const std::size_t end   = text.find('\n', pos);
                const std::string line =
                    text.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
                text.insert(from, line);
                break;
            }
            default: { // a number replaced
                const std::size_t end = text.find_first_of(" \t\n", pos);
                text.replace(pos, (end == std::string::npos ? text.size() : end) - pos, pieces[pick(7)]);
                break;
            }
        }
    }
    return text;
}
} // namespace fuzz
