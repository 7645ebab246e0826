// Where a sheet's URL leads from a page on disk, as a browser resolves it
// against the page's file: URL.
#include "core/sheet_address.h"

#include <gtest/gtest.h>

#include <string>

namespace tintwell {
namespace {

using Kind = SheetAddress::Kind;

struct AddressCase {
    // Ends up as the last part of the test's name, so it must be unique among the rows and hold
    // only letters, digits or underscores.
    const char* name;
    // A std::string rather than a C string, so that a row can carry a zero byte: ZeroByteWritten
    // passes its length, 9, since a plain literal would end after "si".
    std::string url;
    Kind kind;
    // Compared just for LocalFile rows; the others leave it empty.
    const char* path; // for a local file
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in place of the
// struct's raw bytes.
void PrintTo(const AddressCase& row, std::ostream* out) { *out << row.name; }

class SheetAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(SheetAddressTest, LeadsWhereABrowserGoes)
{
    const AddressCase& row = GetParam();
    // The folder is two levels deep, so "../css/./site.css" climbs one to /site, while the four
    // steps up in UpPastTheRoot use two to reach "/" and the other two stay there.
    const SheetAddress address = resolveSheetAddress(row.url, "/site/pages");
    EXPECT_EQ(address.kind, row.kind);
    if (row.kind == Kind::LocalFile) {
        EXPECT_EQ(address.path, row.path);
    }
}

// Escapes are decoded in a single pass: in "my%20sheet%2525.css" the "%20" gives a space and "%25"
// gives "%", which with the following "25" leaves "%25" in the path; a second pass would shorten
// that to "%". A zero byte yields None whether escaped or written raw. Blanks around the URL are
// dropped, and so is a newline inside it: "si\nte" becomes "site".
INSTANTIATE_TEST_SUITE_P(
    Urls, SheetAddressTest,
    testing::Values(AddressCase{"Relative", "site.css", Kind::LocalFile, "/site/pages/site.css"},
                    AddressCase{"Subfolder", "css/site.css", Kind::LocalFile, "/site/pages/css/site.css"},
                    AddressCase{"Up", "../css/./site.css", Kind::LocalFile, "/site/css/site.css"},
                    AddressCase{"UpPastTheRoot", "../../../../x.css", Kind::LocalFile, "/x.css"},
                    AddressCase{"RootRelative", "/css/site.css", Kind::LocalFile, "/css/site.css"},
                    AddressCase{"QueryAndFragmentDropped", "site.css?v=3#top", Kind::LocalFile, "/site/pages/site.css"},
                    AddressCase{"DecodedOnce", "my%20sheet%2525.css", Kind::LocalFile, "/site/pages/my sheet%25.css"},
                    AddressCase{"BadEscapeKept", "a%zz%4.css", Kind::LocalFile, "/site/pages/a%zz%4.css"},
                    AddressCase{"Backslashes", "..\\css\\site.css", Kind::LocalFile, "/site/css/site.css"},
                    AddressCase{"SpacesAndNewlines", " \tcss/si\nte.css \n", Kind::LocalFile, "/site/pages/css/site.css"},
                    AddressCase{"FileUrl", "file:///srv/www/site.css", Kind::LocalFile, "/srv/www/site.css"},
                    AddressCase{"FileUrlOfLocalhost", "FILE://localhost/srv/a%20b.css", Kind::LocalFile,
                                "/srv/a b.css"},
                    AddressCase{"FileUrlOfAnotherMachine", "file://server/share/site.css", Kind::Remote, ""},
                    AddressCase{"Https", "https://example.org/site.css", Kind::Remote, ""},
                    AddressCase{"HttpUpperCase", "HTTP://example.org/site.css", Kind::Remote, ""},
                    AddressCase{"SchemeRelative", "//example.org/site.css", Kind::Remote, ""},
                    AddressCase{"SchemeRelativeBackslashes", "\\\\example.org\\site.css", Kind::Remote, ""},
                    AddressCase{"Data", "data:text/css,body{color:red}", Kind::NotAFile, ""},
                    AddressCase{"DriveLetter", "C:/site.css", Kind::NotAFile, ""},
                    AddressCase{"Empty", "  ", Kind::None, ""},
                    AddressCase{"OnlyAFragment", "#x", Kind::None, ""},
                    AddressCase{"ZeroByte", "site%00.css", Kind::None, ""},
                    AddressCase{"ZeroByteWritten", std::string("si\0te.css", 9), Kind::None, ""}),
    [](const testing::TestParamInfo<AddressCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell
