#pragma once

#include <string>

/// Base64 conversion with the alphabet of RFC 4648, section 4; no line breaks.
class UbConverter
{
public:
    static const std::string base64_chars;

    static std::string base64_encode(unsigned char const *bytes, unsigned int length);
    /// Decodes up to the first '=' or the first character outside the alphabet.
    static std::string base64_decode(std::string const &text);
};
