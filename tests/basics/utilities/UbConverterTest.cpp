/*
 * Tests small value helpers: Base64 in both directions, Vec3 arithmetic, number to text conversion
 * and the path map. Fixed pairs pin the exact encoded text, runs of byte values check length,
 * alphabet and round trip, and a parameterized table covers how the decoder treats untidy input.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "basics/utilities/UbConverter.h"
#include "basics/utilities/UbStaticPathMap.h"
#include "basics/utilities/UbSystem.h"
#include "basics/utilities/Vec3.h"
#include "support/ThrownMessage.h"

namespace
{
std::string encode(const std::string &text)
{
    return UbConverter::base64_encode(reinterpret_cast<const unsigned char *>(text.data()),
                                      static_cast<unsigned int>(text.size()));
}
} // namespace

TEST(UbConverter, rfc4648VectorsBothWays)
{
    // Three bytes become four characters, and a shorter last group is filled up with '='. For "f",
    // the byte 0x66 gives the six-bit values 25 and 32, which are Z and g, followed by two padding
    // signs.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { "abc", "YWJj" },
        { "ab", "YWI=" },
        { "a", "YQ==" },
    };
    for (const auto &v : vectors) {
        EXPECT_EQ(encode(v.first), v.second) << v.first;
        EXPECT_EQ(UbConverter::base64_decode(v.second), v.first) << v.second;
    }
}

TEST(UbConverter, everyByteValueRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // n takes the values 0, 37, 74 up to 222, which leave the remainders 0, 1 and 2 modulo 3 and
    // so need each kind of padding. Taking the tail makes every non-empty piece end in 0xFF, so
    // bytes above 0x7F take part.
    for (std::size_t n = 0; n <= all.size(); n += 37) {
        const std::string part = all.substr(all.size() - n);
        const std::string code = encode(part);
        // Rounds up to whole groups: n = 37 gives 39 / 3 * 4 = 52 characters.
        EXPECT_EQ(code.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(code.find_first_not_of(UbConverter::base64_chars + "="), std::string::npos);
        EXPECT_EQ(UbConverter::base64_decode(code), part);
    }
}

struct DecodeCase {
    const char *name;
    const char *text;
    const char *bytes; // null: refused
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

class Base64Text : public ::testing::TestWithParam<DecodeCase>
{};

// White space and line breaks between the characters are skipped; any other character outside
// the alphabet, or data after the padding, is refused with a message.
TEST_P(Base64Text, Decodes)
{
    const DecodeCase c = GetParam();
    if (c.bytes) {
        EXPECT_EQ(UbConverter::base64_decode(c.text), c.bytes);
    } else {
        EXPECT_TRUE(throwsWith([&] { UbConverter::base64_decode(c.text); }, "base64"));
    }
}

// In singleLeftOver the fifth character brings only 6 bits, too few for a byte, so just "abc"
// comes out. The case names become part of the test names and must therefore be unique.
INSTANTIATE_TEST_SUITE_P(
    Texts, Base64Text,
    ::testing::Values(DecodeCase{ "missingPadding", "YWI", "ab" }, DecodeCase{ "blank", "YW Jj", "abc" },
                      DecodeCase{ "lineFeed", "YWJj\nYWJj", "abcabc" },
                      DecodeCase{ "crlfAndTabs", "\tYW\r\nJj\n", "abc" },
                      DecodeCase{ "paddingThenLineFeed", "YQ==\n", "a" }, DecodeCase{ "paddingSplit", "YQ=\n=", "a" },
                      DecodeCase{ "singleLeftOver", "YWJjY", "abc" }, DecodeCase{ "onlyWhiteSpace", " \n\t", "" },
                      DecodeCase{ "foreignFirst", "*YWJj", nullptr }, DecodeCase{ "foreignInside", "YW-Jj", nullptr },
                      DecodeCase{ "urlAlphabet", "YW_J", nullptr },
                      DecodeCase{ "dataAfterPadding", "YQ==YWJj", nullptr }),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST(UbSmallTypes, vec3Arithmetic)
{
    const Vec3 s = Vec3(1, 2, 3) + Vec3(1, 1, 1);
    EXPECT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.y, 3.0f);
    EXPECT_EQ(s.z, 4.0f);
    const Vec3 d = Vec3(1, 2, 3) - Vec3(1, 1, 1);
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 1.0f);
    EXPECT_EQ(d.z, 2.0f);
    const Vec3 m = 2.0f * Vec3(1, 2, 3);
    EXPECT_EQ(m.x, 2.0f);
    EXPECT_EQ(m.y, 4.0f);
    EXPECT_EQ(m.z, 6.0f);
}

TEST(UbSmallTypes, textConversionsAndPathMap)
{
    // 0.1f is not exactly 0.1, and 15 significant digits show the difference; 2.5f is exact and
    // gets no trailing zeros.
    EXPECT_EQ(UbSystem::toString<float>(0.1f, 15), "0.100000001490116");
    EXPECT_EQ(UbSystem::toString<float>(2.5f, 15), "2.5");
    EXPECT_EQ(UbSystem::toString<unsigned int>(4294967295u, 15), "4294967295");
    EXPECT_EQ(UbSystem::toString<unsigned int>(7u, 1), "7");

    EXPECT_EQ(UbStaticPathMap::GLOBAL, "UbStaticPathMap::GLOBAL");
    UbStaticPathMap::pathMap[UbStaticPathMap::GLOBAL] = "/tmp/case";
    EXPECT_EQ(UbStaticPathMap::pathMap.at("UbStaticPathMap::GLOBAL"), "/tmp/case");
    // The map is static and outlives this test, so the entry must not stay behind.
    UbStaticPathMap::pathMap.clear();
}
