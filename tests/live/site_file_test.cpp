// The file reader alone, as the last guard: paths that the URL mapping
// would never give must still come to nothing.
#include "live/site_file.h"

#include "test_site.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tintwell {
namespace {

struct FileRow {
    const char* name;
    const char* relative;
    std::optional<std::string> bytes;
    friend void PrintTo(const FileRow& row, std::ostream* out) { *out << row.name; }
};

class SiteFileTest : public ::testing::TestWithParam<FileRow> {
protected:
    // GoogleTest builds a new fixture for each row, so each gets its own folder and mkfifo never
    // meets an existing pipe.
    test::SiteFolder folder;
};

TEST_P(SiteFileTest, ReadsOnlyVisibleFilesInside)
{
    // No writer ever opens this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((folder.site() / "pipe").c_str(), 0600), 0);
    // 1024 exceeds the size of every file in the folder, so a nullopt here comes from the path,
    // not the limit.
    EXPECT_EQ(readSiteFile(folder.site(), GetParam().relative, 1024), GetParam().bytes);
}

// For linkUpAndOut, docs/up leads to the site folder, so the ".." after it reaches the secret
// beside the site. Shortening the text first would give docs/secret.txt, which looks as if it were
// inside.
INSTANTIATE_TEST_SUITE_P(
    Rows, SiteFileTest,
    ::testing::Values(FileRow{"plain", "style.css", "body { color: red }"},
                      FileRow{"linkInside", "in-link.css", "body { color: red }"},
                      FileRow{"dotDot", "../secret.txt", std::nullopt},
                      FileRow{"absolute", "/etc/passwd", std::nullopt},
                      FileRow{"linkOut", "out-link", std::nullopt},
                      FileRow{"absoluteLinkOut", "absolute-out-link", std::nullopt},
                      FileRow{"linkUpAndOut", "docs/up/../secret.txt", std::nullopt},
                      FileRow{"linkToHidden", "hidden-link", std::nullopt},
                      FileRow{"hidden", ".env", std::nullopt},
                      FileRow{"folder", "docs", std::nullopt},
                      FileRow{"pipeNeverWaitedOn", "pipe", std::nullopt},
                      FileRow{"missing", "nothing", std::nullopt},
                      FileRow{"empty", "", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SiteFile, ALargerFileIsNotServed)
{
    // The limit is inclusive: 2000 bytes pass at 2000 and fail at 1999.
    test::SiteFolder folder;
    folder.write("site/big.txt", std::string(2000, 'x'));
    EXPECT_EQ(readSiteFile(folder.site(), "big.txt", 1999), std::nullopt);
    EXPECT_EQ(readSiteFile(folder.site(), "big.txt", 2000), std::string(2000, 'x'));
}

} // namespace
} // namespace tintwell
