#pragma once

#include <string>

/// Base64 conversion with the alphabet of RFC 4648, section 4; no line breaks.
class UbConverter
{
public:
    static const std::string base64_chars;

    static std::string base64_encode(unsigned char const *bytes, unsigned int length);
    /// Decodes the text up to its padding, skipping white space and line breaks; throws
    /// UbException at any other character outside the alphabet or at data after the padding.
    static std::string base64_decode(std::string const &text);
};
