/*
 * Collects formatted text in a string and passes it to the stream once about a megabyte has
 * gathered, which avoids one stream call per number. The insertion operators append and then call
 * spill, which flushes when the limit is reached; the destructor writes what remains. The stream
 * is held by reference and must outlive the buffer, and flush has to run before the underlying
 * file is closed.
 */
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

/// Formats numbers into a reusable buffer and hands it to the stream in large chunks.
/// Real numbers follow the default stream format ("%g" with the given precision).
class WbTextBuffer final
{
public:
    explicit WbTextBuffer(std::ostream &stream, int digits = 6) : out(stream), precision(digits)
    {
        buf.reserve(capacity);
    }
    ~WbTextBuffer() { flush(); }
    // A copy would hold the same pending text and write it a second time.
    WbTextBuffer(const WbTextBuffer &)            = delete;
    WbTextBuffer &operator=(const WbTextBuffer &) = delete;

    // Affects doubles and floats inserted from now on; coord and integers ignore it.
    void setPrecision(int p) { precision = p; }

    WbTextBuffer &operator<<(std::string_view s)
    {
        buf.append(s.data(), s.size());
        spill();
        return *this;
    }
    WbTextBuffer &operator<<(const char *s) { return *this << std::string_view(s); }
    WbTextBuffer &operator<<(const std::string &s) { return *this << std::string_view(s); }
    WbTextBuffer &operator<<(char c)
    {
        buf.push_back(c);
        spill();
        return *this;
    }
    WbTextBuffer &operator<<(double v)
    {
        // Sign, point and an exponent such as e-308 add up to 7 characters to the digits, so 64
        // bytes suffice for a precision up to 57.
        char tmp[64];
        char *end;
        if (std::isfinite(v)) {
            end = std::to_chars(tmp, tmp + sizeof(tmp), v, std::chars_format::general, precision).ptr;
        } else {
            // Non-finite values get fixed spellings, with the sign of a NaN taken from its sign
            // bit.
            const char *t = std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (v < 0 ? "-inf" : "inf");
            end           = tmp + std::strlen(t);
            std::memcpy(tmp, t, end - tmp);
        }
        buf.append(tmp, end);
        spill();
        return *this;
    }
    WbTextBuffer &operator<<(float v) { return *this << static_cast<double>(v); }
    // char is excluded so that it stays a character through its own overload.
    template <class I,
              std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, char> && !std::is_same_v<I, bool>, int> = 0>
    WbTextBuffer &operator<<(I v)
    {
        char tmp[32];
        char *end = std::to_chars(tmp, tmp + sizeof(tmp), v).ptr;
        buf.append(tmp, end);
        spill();
        return *this;
    }

    /// A single-precision value in its shortest text that reads back to the same float.
    WbTextBuffer &coord(float v)
    {
        // Without a precision argument to_chars picks the shortest exact text: 0.1f becomes 0.1.
        char tmp[32];
        char *end = std::to_chars(tmp, tmp + sizeof(tmp), v).ptr;
        buf.append(tmp, end);
        spill();
        return *this;
    }

    // Needs n >= 0. It does not spill; the next insertion checks the size.
    void blanks(int n) { buf.append(static_cast<std::size_t>(n), ' '); }

    void flush()
    {
        if (!buf.empty()) {
            out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
            buf.clear();
        }
    }

private:
    // Runs after the append, so the buffer may briefly exceed the capacity by the last piece.
    void spill()
    {
        if (buf.size() >= capacity) flush();
    }

    static constexpr std::size_t capacity = 1 << 20;
    std::ostream &out;
    int precision;
    std::string buf;
};
