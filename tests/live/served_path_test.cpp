/*
 * Checks the mapping from a percent-encoded URL path to a relative file name, where nullopt means
 * the path is refused. A table of named rows feeds one parameterised test, and two plain tests add
 * the longest accepted name and a round trip from encodedPath back through servedPath. No folder
 * is set up, so a row speaks of the text alone, not of whether a file exists.
 */
#include "live/served_path.h"

#include <gtest/gtest.h>

namespace tintwell {
namespace {

struct PathRow {
    const char* name;
    std::string encoded;
    // The exact decoded bytes, or nullopt for a refusal; an empty string does not compare equal to
    // nullopt.
    std::optional<std::string> served;
    friend void PrintTo(const PathRow& row, std::ostream* out) { *out << row.name; }
};

class ServedPathTest : public ::testing::TestWithParam<PathRow> {};

TEST_P(ServedPathTest, DecodesOnceAndStaysInTheFolder)
{
    EXPECT_EQ(servedPath(GetParam().encoded), GetParam().served);
}

// Row names become test names, so they must be unique and alphanumeric. In "%252e%252e" each %25
// gives a percent sign, leaving the literal name "%2e%2e"; a second decoding would make it "..".
INSTANTIATE_TEST_SUITE_P(
    Rows, ServedPathTest,
    ::testing::Values(
        PathRow{"plain", "index.html", "index.html"},
        PathRow{"nested", "docs/a.html", "docs/a.html"},
        PathRow{"space", "a%20b.html", "a b.html"},
        PathRow{"utf8", "caf%C3%A9.html", "caf\xC3\xA9.html"},
        PathRow{"lowerHex", "a%2db.css", "a-b.css"},
        PathRow{"doubleEncodedIsOnePercent", "%252e%252e", "%2e%2e"},
        PathRow{"doubleEncodedSlash", "a%252fb", "a%2fb"},
        PathRow{"empty", "", std::nullopt},
        PathRow{"dotDot", "../secret", std::nullopt},
        PathRow{"dotDotInside", "docs/../index.html", std::nullopt},
        PathRow{"encodedDotDot", "%2e%2e/secret", std::nullopt},
        PathRow{"encodedDotDotUpper", "%2E%2E/secret", std::nullopt},
        PathRow{"halfEncodedDotDot", ".%2e/secret", std::nullopt},
        PathRow{"dot", "./index.html", std::nullopt},
        PathRow{"encodedSlash", "docs%2f..%2f..%2fsecret", std::nullopt},
        PathRow{"encodedSlashUpper", "docs%2Fa.html", std::nullopt},
        PathRow{"backslash", "..\\secret", std::nullopt},
        PathRow{"encodedBackslash", "..%5csecret", std::nullopt},
        PathRow{"nul", "index.html%00.css", std::nullopt},
        PathRow{"control", "a%0d%0ab", std::nullopt},
        PathRow{"delete", "a%7f", std::nullopt},
        PathRow{"hiddenFile", ".env", std::nullopt},
        PathRow{"hiddenFolder", ".git/config", std::nullopt},
        PathRow{"encodedHidden", "%2egit/config", std::nullopt},
        PathRow{"hiddenDeeper", "docs/.secret", std::nullopt},
        PathRow{"emptySegment", "docs//a.html", std::nullopt},
        PathRow{"leadingSlash", "/etc/passwd", std::nullopt},
        PathRow{"trailingSlash", "docs/", std::nullopt},
        PathRow{"truncatedEscape", "a%2", std::nullopt},
        PathRow{"badEscape", "a%zz", std::nullopt},
        PathRow{"lonePercent", "%", std::nullopt},
        PathRow{"longName", std::string(256, 'a'), std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ServedPath, LongestNameIsTaken)
{
    // Together with the 256-byte longName row, this holds the limit at exactly 255.
    const std::string name(255, 'a');
    EXPECT_EQ(servedPath(name), name);
}

TEST(EncodedPath, EveryByteComesBackThroughServedPath)
{
    std::string name;
    for (int byte = 0x20; byte < 0x100; ++byte)
        if (byte != '/' && byte != '\\' && byte != 0x7F)
            name.push_back(static_cast<char>(byte));
    // The 221 bytes are split into segments of 101 and 122, both under the 255 limit.
    name = "x" + name.substr(0, 100) + "/y" + name.substr(100);
    // The slash must stay bare, as servedPath refuses %2F.
    const std::string address = encodedPath(name);
    EXPECT_EQ(address.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%/"),
              std::string::npos);
    EXPECT_EQ(servedPath(address), name);
}

} // namespace
} // namespace tintwell
