/*
 * Turns bytes into base64 text and back, with one table serving both directions: the encoder
 * indexes it by a 6-bit value and the decoder searches it for a character's index. Both work
 * through a group of up to 24 bits, three bytes on one side and four characters on the other, and
 * treat a shorter final group separately. No state is kept between calls.
 */
#include "basics/utilities/UbConverter.h"

#include <cctype>

#include "basics/utilities/UbException.h"

const std::string UbConverter::base64_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string UbConverter::base64_encode(unsigned char const *bytes, unsigned int length)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 = 2 groups, so 8 characters. Widening
    // before the addition keeps a length near the top of unsigned int from wrapping.
    out.reserve(((static_cast<std::size_t>(length) + 2) / 3) * 4);
    unsigned int i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned int group = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        out += base64_chars[(group >> 18) & 0x3F];
        out += base64_chars[(group >> 12) & 0x3F];
        out += base64_chars[(group >> 6) & 0x3F];
        out += base64_chars[group & 0x3F];
    }
    const unsigned int rest = length - i;
    if (rest > 0) {
        // The bits of absent bytes stay zero. The single byte 0x4D gives the indexes 19 and 16, so
        // the text is "TQ==".
        unsigned int group = unsigned(bytes[i]) << 16;
        if (rest == 2) group |= unsigned(bytes[i + 1]) << 8;
        out += base64_chars[(group >> 18) & 0x3F];
        out += base64_chars[(group >> 12) & 0x3F];
        out += (rest == 2) ? base64_chars[(group >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string UbConverter::base64_decode(std::string const &text)
{
    std::string out;
    unsigned int group = 0;
    int count          = 0;
    bool padded        = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        const std::size_t value = base64_chars.find(c);
        // Padding is only recorded when met, so this test, on the next character that is neither
        // white space nor '=', is what detects data after it.
        if (value == std::string::npos || padded)
            throw UbException(UB_EXARGS, std::string("base64 text holds ") +
                                             (padded ? "data after its padding" : "a character outside its alphabet") +
                                             " at position " + std::to_string(i) + " (character code " +
                                             std::to_string(static_cast<int>(static_cast<unsigned char>(c))) + ")");
        group = (group << 6) | static_cast<unsigned int>(value);
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // a final group of 2 or 3 characters holds 1 or 2 bytes; a single one holds none
    if (count == 2) {
        // Two characters carry 12 bits, of which the low 4 are filler: "TQ" gives 19 * 64 + 16 =
        // 1232, and 1232 >> 4 = 77, the byte 0x4D.
        out += static_cast<char>((group >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((group >> 10) & 0xFF);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}
