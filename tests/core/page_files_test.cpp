// Opening the author's page with its style sheets: which files are read,
// from which folder, in which order the browser applies them, and a note for
// every one that is not read.
#include "core/page_files.h"

#include "site_test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tintwell {
namespace {

namespace fs = std::filesystem;
using testing_files::TempFolder;

// A stand-in for the html room's finder, in a little language of its own, a
// reference a line: "link URL [print]" in a page, "@import URL [print]" in a
// sheet, and "<style>...</style>" anywhere in a page.
std::vector<SheetPiece> lineFinder(TextKind kind, std::string_view text)
{
    std::vector<SheetPiece> pieces;
    // A page is searched for links alone. An @import inside its style element is reported just
    // when that text is passed in as a sheet, which is how own.css turns up in the first test.
    const std::string_view keyword = kind == TextKind::Html ? "link" : "@import";
    std::size_t line = 1;
    for (std::size_t start = 0; start < text.size();) {
        // npos is cut down to the size, so a last line without a newline is still taken; start
        // then goes one past the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view content = text.substr(start, end - start);
        // A keyword counts when it is the entire line or a space follows it, so a bare "link" is a
        // reference with an empty URL, which the test of the notes uses on its fourth line.
        if (content.starts_with(keyword) && (content.size() == keyword.size() || content[keyword.size()] == ' ')) {
            // For a bare "link" the place after the space would be 5 in a line of 4, and substr
            // throws past the end; the smaller number gives an empty URL instead.
            const std::size_t begin = std::min(content.size(), keyword.size() + 1);
            std::string_view url = content.substr(begin);
            bool forScreen = true;
            if (url.ends_with(" print")) {
                // Six is the length of " print" with its space. Taking it off here also keeps it
                // out of the range stored below.
                url.remove_suffix(6);
                forScreen = false;
            }
            // begin and end mark the URL alone, counted from the start of the text and not of the
            // line: "link a.css" as the first line gives 5 and 10.
            pieces.push_back({kind == TextKind::Html ? SheetPiece::Kind::LinkedSheet : SheetPiece::Kind::Import,
                              start + begin, start + begin + url.size(), std::string(url), forScreen, line});
        }
        start = end + 1;
        ++line;
    }
    if (kind == TextKind::Html) {
        for (std::size_t open = text.find("<style>"); open != std::string_view::npos;
             open = text.find("<style>", open + 1)) {
            const std::size_t begin = open + 7;
            // An element that is not closed runs to the end of the text.
            const std::size_t close = std::min(text.find("</style>", begin), text.size());
            const auto lineOf = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(open), '\n')) + 1;
            pieces.push_back({SheetPiece::Kind::StyleElement, begin, close, {}, true, lineOf});
        }
        // The links were gathered first and the style elements after them, so the pieces are put
        // back in document order, on which the order of the cascade rests.
        std::sort(pieces.begin(), pieces.end(),
                  [](const SheetPiece& a, const SheetPiece& b) { return a.begin < b.begin; });
    }
    return pieces;
}

class PageFilesTest : public testing::Test {
protected:
    PageFiles open(const fs::path& relative) const { return openPageFiles(temp_ / relative, lineFinder); }

    static std::vector<std::string> names(const PageFiles& page)
    {
        std::vector<std::string> all;
        // The order is the one in which files were read, with the opened page or sheet first; a
        // file used twice stands here once.
        for (const SiteFile& file : page.files)
            all.push_back(file.name);
        return all;
    }
    // Each entry as the file's name, with the range when it is not the whole file.
    static std::vector<std::string> cascade(const PageFiles& page)
    {
        std::vector<std::string> all;
        for (const CascadeEntry& entry : page.cascade) {
            // entry.text is an index into page.files; at() throws on a bad one, which fails the
            // test rather than reading out of bounds.
            const SiteFile& file = page.files.at(entry.text);
            std::string text = file.name;
            if (entry.begin != 0 || entry.end != file.bytes.size())
                text += " \"" + file.bytes.substr(entry.begin, entry.end - entry.begin) + "\"";
            all.push_back(text);
        }
        return all;
    }
    static std::vector<std::string> messages(const PageFiles& page)
    {
        std::vector<std::string> all;
        for (const SiteNote& note : page.notes)
            all.push_back(note.message);
        return all;
    }

    TempFolder temp_;
};

TEST_F(PageFilesTest, SheetsInASubfolderAndAboveAreReadInTheOrderTheyApply)
{
    // The page lies in pages, and its first link climbs out of it, so the site folder has to grow
    // by one level to home/site. The names below are relative to that wider folder.
    temp_.write("home/site/pages/index.html",
                "link ../css/site.css\n<style>\n@import own.css\nbody{}</style>\nlink local.css\n");
    temp_.write("home/site/css/site.css", "@import base.css\n.site{}");
    temp_.write("home/site/css/base.css", ".base{}");
    temp_.write("home/site/pages/own.css", ".own{}");
    temp_.write("home/site/pages/local.css", ".local{}");

    const PageFiles page = open("home/site/pages/index.html");
    ASSERT_EQ(page.problem, "");
    EXPECT_EQ(page.siteFolder, temp_ / "home/site") << "widened to hold ../css";
    EXPECT_EQ(names(page), (std::vector<std::string>{"pages/index.html", "css/site.css", "css/base.css",
                                                     "pages/own.css", "pages/local.css"}));
    // In the cascade an import comes before the sheet that asks for it, so base.css precedes
    // site.css although it was read after it, and own.css precedes the style element.
    EXPECT_EQ(cascade(page), (std::vector<std::string>{"css/base.css", "css/site.css", "pages/own.css",
                                                       "pages/index.html \"\n@import own.css\nbody{}\"",
                                                       "pages/local.css"}));
    EXPECT_EQ(messages(page), std::vector<std::string>{});
    const SiteFile& base = page.files[2];
    EXPECT_EQ(base.bytes, ".base{}");
    EXPECT_EQ(base.kind, TextKind::Css);
    EXPECT_EQ(base.path, temp_ / "home/site/css/base.css");
    struct stat status{};
    ASSERT_EQ(::stat(base.path.c_str(), &status), 0);
    EXPECT_EQ(base.identity.inode, status.st_ino);
    EXPECT_EQ(base.identity.size, 7u);
    EXPECT_EQ(base.identity.modifiedNanoseconds, status.st_mtim.tv_nsec);
    EXPECT_EQ(base.identity.contentHash, contentHashOf(".base{}"));
}

TEST_F(PageFilesTest, SymbolicLinksAreFollowedToTheFileWrittenButLinksResolveWhereTheUserSeesThePage)
{
    // Seen from drafts, where the page really lies, site.css would be drafts/site.css, which does
    // not exist. It is found because the link is resolved beside index.html, the name that was
    // opened.
    temp_.write("home/site/drafts/page.html", "link site.css\nlink css/current.css\n");
    temp_.link("home/site/index.html", "drafts/page.html");
    temp_.write("home/site/site.css", ".site{}");
    temp_.write("home/site/css/v2.css", ".v2{}");
    temp_.link("home/site/css/current.css", "v2.css");

    const PageFiles page = open("home/site/index.html");
    ASSERT_EQ(page.problem, "");
    EXPECT_EQ(names(page), (std::vector<std::string>{"index.html", "site.css", "css/current.css"}));
    // path keeps the name as the user sees it, while realPath is the file behind the links, the
    // one a write must replace if the link is to survive.
    EXPECT_EQ(page.files[0].path, temp_ / "home/site/index.html");
    EXPECT_EQ(page.files[0].realPath, fs::canonical(temp_ / "home/site/drafts/page.html"));
    EXPECT_EQ(page.files[2].realPath, fs::canonical(temp_ / "home/site/css/v2.css"));
    EXPECT_EQ(page.files[2].bytes, ".v2{}");
}

TEST_F(PageFilesTest, ImportsNestButNeverInACircleNorPastEightDeep)
{
    temp_.write("home/site/index.html", "link a.css\nlink d0.css\n");
    // a.css and b.css import each other. The way in is a, b, then a again, which is the circle;
    // c.css, on the line after it in b.css, is still read.
    temp_.write("home/site/a.css", "@import b.css\n.a{}");
    temp_.write("home/site/b.css", "@import a.css\n@import c.css\n.b{}");
    temp_.write("home/site/c.css", ".c{}");
    // d0.css is linked, so d1.css is the first import and d8.css the eighth. d9.css is written
    // too, so that its note can come from the depth and not from a missing file.
    for (int n = 0; n <= 9; ++n)
        temp_.write("home/site/d" + std::to_string(n) + ".css", "@import d" + std::to_string(n + 1) + ".css\n");

    const PageFiles page = open("home/site/index.html");
    EXPECT_EQ(cascade(page), (std::vector<std::string>{"c.css", "b.css", "a.css", "d8.css", "d7.css", "d6.css",
                                                       "d5.css", "d4.css", "d3.css", "d2.css", "d1.css", "d0.css"}));
    ASSERT_EQ(page.notes.size(), 2u);
    EXPECT_EQ(page.notes[0].reason, NoteReason::Cycle);
    EXPECT_EQ(page.notes[0].message, "b.css, line 1: a.css leads back to a file on its own way here and is not read again there");
    EXPECT_EQ(page.notes[1].reason, NoteReason::TooDeep);
    EXPECT_EQ(page.notes[1].message, "d8.css, line 1: d9.css is imported more than 8 deep and is not read");
    EXPECT_EQ(page.files.size(), 13u) << "the page, a to c, d0 to d8";
}

TEST_F(PageFilesTest, ASheetLinkedTwiceIsReadOnceAndAppliedTwice)
{
    // The third link names a.css again with a ./ and a query, and neither makes it another file.
    temp_.write("home/site/index.html", "link a.css\nlink b.css\nlink ./a.css?again\n");
    temp_.write("home/site/a.css", "@import b.css\n");
    temp_.write("home/site/b.css", ".b{}");
    const PageFiles page = open("home/site/index.html");
    EXPECT_EQ(names(page), (std::vector<std::string>{"index.html", "a.css", "b.css"}));
    // a.css brings b.css before it both times: b, a for the first link, b for the second, then b,
    // a again.
    EXPECT_EQ(cascade(page), (std::vector<std::string>{"b.css", "a.css", "b.css", "b.css", "a.css"}));
}

TEST_F(PageFilesTest, ALoneSheetIsItsImportsThenItself)
{
    // base.css and print.css both exist, so the notes below come from the site folder and from the
    // word print, not from missing files.
    temp_.write("home/site/theme.css", "@import ../shared/base.css\n.theme{}");
    temp_.write("home/shared/base.css", ".base{}");
    temp_.write("home/site/print.css", "");
    temp_.write("home/site/page.CSS", "@import theme.css\n@import print.css print\nbody{}");
    const PageFiles page = open("home/site/page.CSS");
    ASSERT_EQ(page.problem, "");
    EXPECT_EQ(page.files[0].kind, TextKind::Css);
    EXPECT_EQ(page.siteFolder, temp_ / "home/site") << "nested imports never widen it";
    EXPECT_EQ(cascade(page), (std::vector<std::string>{"theme.css", "page.CSS"}));
    EXPECT_EQ(messages(page),
              (std::vector<std::string>{
                  "theme.css, line 1: " + (temp_ / "home/shared/base.css").string() +
                      " is outside the site folder " + (temp_ / "home/site").string() + " and is not read",
                  "page.CSS, line 2: \"print.css\" is not for the screen and is left out"}));
}

TEST_F(PageFilesTest, EveryReferenceNotReadHasANoteSayingWhy)
{
    const fs::path site = temp_ / "home/site";
    // One reference stands on each line, and the sixteen that must fail come first, so a note's
    // place in the list gives its line. good.css and the style element after them show that a
    // failure does not stop the rest.
    temp_.write("home/site/index.html", "link https://example.org/site.css\n"
                                        "link //cdn.example.org/x.css\n"
                                        "link data:text/css,x\n"
                                        "link\n"
                                        "link print.css print\n"
                                        "link ../outside.css\n"
                                        "link .hidden.css\n"
                                        "link css/.git/x.css\n"
                                        "link missing.css\n"
                                        "link loop-a.css\n"
                                        "link fifo.css\n"
                                        "link big.css\n"
                                        "link escape.css\n"
                                        "link file:///dev/zero\n"
                                        "link zero.css\n"
                                        "link folder.css\n"
                                        "link good.css\n"
                                        "<style>body{}</style>\n");
    temp_.write("home/outside.css", ".outside{}");
    temp_.write("home/site/print.css", "");
    temp_.write("home/site/.hidden.css", "");
    temp_.write("home/site/css/.git/x.css", "");
    temp_.link("home/site/loop-a.css", "loop-b.css");
    temp_.link("home/site/loop-b.css", "loop-a.css");
    ASSERT_EQ(::mkfifo((site / "fifo.css").c_str(), 0600), 0);
    temp_.sparse("home/site/big.css", mostFileBytes + 1);
    // The link lies inside the site but its target is home/outside.css, so the check has to be
    // made on the resolved file and not on the name.
    temp_.link("home/site/escape.css", "../outside.css");
    // /dev/zero has no end. The note expected is the one for leaving the site, so where the link
    // leads is judged ahead of what kind of file it is.
    temp_.link("home/site/zero.css", "/dev/zero");
    fs::create_directory(site / "folder.css");
    temp_.write("home/site/good.css", ".good{}");

    const PageFiles page = open("home/site/index.html");
    ASSERT_EQ(page.problem, "");
    EXPECT_EQ(page.siteFolder, site) << "never widened to the home folder";
    EXPECT_EQ(cascade(page), (std::vector<std::string>{"good.css", "index.html \"body{}\""}));
    const struct {
        NoteReason reason;
        std::string message;
    } rows[] = {
        {NoteReason::Remote, "line 1: \"https://example.org/site.css\" is on the web and is never fetched; its "
                             "rules may still change what a browser shows"},
        {NoteReason::Remote, "line 2: \"//cdn.example.org/x.css\" is on the web and is never fetched; its rules "
                             "may still change what a browser shows"},
        {NoteReason::NotAFile, "line 3: \"data:text/css,x\" is not a file on this computer and is not read"},
        {NoteReason::NoAddress, "line 4: a style sheet reference \"\" leads to no file"},
        {NoteReason::NotForScreen, "line 5: \"print.css\" is not for the screen and is left out"},
        {NoteReason::OutsideSite, "line 6: " + (temp_ / "home/outside.css").string() +
                                      " is outside the site folder " + site.string() + " and is not read"},
        {NoteReason::Hidden, "line 7: .hidden.css is hidden, or in a hidden folder, and is not read"},
        {NoteReason::Hidden, "line 8: css/.git/x.css is hidden, or in a hidden folder, and is not read"},
        {NoteReason::Unreadable, "line 9: missing.css is not read: there is no such file"},
        {NoteReason::Unreadable, "line 10: loop-a.css is not read: its symbolic links go round in a loop"},
        {NoteReason::Unreadable, "line 11: fifo.css is not read: it is a named pipe, not a file"},
        {NoteReason::Unreadable, "line 12: big.css is not read: it is larger than 16 MiB"},
        {NoteReason::LinkLeavesSite, "line 13: escape.css leads through a symbolic link outside the site folder, "
                                     "or into a hidden folder, and is not read"},
        {NoteReason::OutsideSite, "line 14: /dev/zero is outside the site folder " + site.string() +
                                      " and is not read"},
        {NoteReason::LinkLeavesSite, "line 15: zero.css leads through a symbolic link outside the site folder, "
                                     "or into a hidden folder, and is not read"},
        {NoteReason::Unreadable, "line 16: folder.css is not read: it is a folder"},
    };
    // A wrong count has to stop the test here, since the loop below indexes page.notes by the
    // rows.
    ASSERT_EQ(page.notes.size(), std::size(rows)) << testing::PrintToString(messages(page));
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        EXPECT_EQ(page.notes[n].reason, rows[n].reason) << n;
        EXPECT_EQ(page.notes[n].message, "index.html, " + rows[n].message);
        EXPECT_EQ(page.notes[n].from, 0u);
        EXPECT_EQ(page.notes[n].line, n + 1);
    }
    EXPECT_EQ(page.notes[11].readProblem, ReadProblem::TooLarge);
    EXPECT_EQ(page.notes[10].readProblem, ReadProblem::NamedPipe);
}

// One layout of home folder, page and link, with the site folder that must come of it. Home, page
// and site are relative, so a row can be a constant while the temporary folder changes from run to
// run.
struct SiteCase {
    const char* name;
    const char* home;     // $HOME, relative to the temporary folder
    const char* page;     // the page, relative to it
    const char* url;      // the page's one link
    const char* site;     // the site folder expected, relative to it
    // True when the linked sheet lies in the expected site folder and so is read; false when it
    // must give one OutsideSite note instead.
    bool linkRead;
};

// GoogleTest finds this by argument-dependent lookup and prints the row by name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const SiteCase& row, std::ostream* out) { *out << row.name; }

class SiteFolderTest : public PageFilesTest, public testing::WithParamInterface<SiteCase> {};

TEST_P(SiteFolderTest, WidensToHoldTheLinksButNeverToHomeOrAbove)
{
    const SiteCase& row = GetParam();
    ::setenv("HOME", (temp_ / row.home).c_str(), 1);
    // Made for each row, since the pages under srv do not create it and home-link needs something
    // to point to. With HOME set to home-link, home has to be known by the folder it leads to and
    // not by its spelling.
    fs::create_directories(temp_ / "home");
    temp_.link("home-link", "home");
    temp_.write(row.page, std::string("link ") + row.url + "\n");
    // Joining with an absolute url drops the left side, so "/etc/hostname" stays as it is; the
    // check below then keeps the test from writing to it.
    const fs::path target = (temp_ / row.page).parent_path() / row.url;
    if (!std::string_view(row.url).starts_with("/"))
        temp_.write(fs::relative(target.lexically_normal(), temp_.root()), ".linked{}");

    const PageFiles page = open(row.page);
    ASSERT_EQ(page.problem, "");
    EXPECT_EQ(page.siteFolder, (temp_ / row.site).lexically_normal());
    EXPECT_EQ(page.files.size(), row.linkRead ? 2u : 1u) << testing::PrintToString(messages(page));
    if (!row.linkRead) {
        ASSERT_EQ(page.notes.size(), 1u);
        EXPECT_EQ(page.notes[0].reason, NoteReason::OutsideSite);
    }
}

// Widening stops at the folder that holds both the page and the link, unless that is home, a
// folder above it or the root. UpToTheSite goes from home/site/pages to home/site; NotToHome would
// need home itself, so it stays at home/site and other/a.css is not read. PageInHomeItself may use
// home because that is where the page already lies.
INSTANTIATE_TEST_SUITE_P(
    Links, SiteFolderTest,
    testing::Values(SiteCase{"OwnFolder", "home", "home/site/index.html", "css/a.css", "home/site", true},
                    SiteCase{"UpToTheSite", "home", "home/site/pages/index.html", "../css/a.css", "home/site", true},
                    SiteCase{"NotToHome", "home", "home/site/index.html", "../other/a.css", "home/site", false},
                    SiteCase{"NotAboveHome", "home", "home/a/b/index.html", "../../../a.css", "home/a/b", false},
                    SiteCase{"NotToHomeThroughALink", "home-link", "home/site/index.html", "../a.css", "home/site",
                             false},
                    SiteCase{"PageInHomeItself", "home", "home/index.html", "css/a.css", "home", true},
                    SiteCase{"OutsideHome", "home", "srv/www/site/index.html", "../css/a.css", "srv/www", true},
                    SiteCase{"NotToTheRoot", "home", "srv/index.html", "/etc/hostname", "srv", false}),
    [](const testing::TestParamInfo<SiteCase>& row) { return std::string(row.param.name); });

TEST_F(PageFilesTest, TenThousandLinksAreBoundedToTheFirstThousand)
{
    std::string html;
    for (int n = 0; n < 10000; ++n) {
        const std::string name = "s" + std::to_string(n) + ".css";
        html += "link " + name + "\n";
        temp_.write("home/site/" + name, "");
    }
    temp_.write("home/site/index.html", html);
    const PageFiles page = open("home/site/index.html");
    // One more than the sheets because the page is a file too; the cascade has no entry for it, as
    // it holds no style element.
    EXPECT_EQ(page.files.size(), 1 + mostSheetReferences);
    EXPECT_EQ(page.cascade.size(), mostSheetReferences);
    EXPECT_EQ(page.files.back().name, "s999.css");
    EXPECT_EQ(messages(page), std::vector<std::string>{
                                  "index.html, line 1001: the page refers to more than 1000 style sheets; the rest "
                                  "are left out"});
}

TEST_F(PageFilesTest, NoMoreIsReadOnceTheFilesTogetherPass16MiB)
{
    temp_.write("home/site/index.html", "link a.css\nlink b.css\nlink c.css\nlink a.css\n");
    // The two halves alone make exactly 16 MiB, but the page's 44 bytes count as well, so it is
    // b.css that goes over.
    temp_.sparse("home/site/a.css", mostFileBytes / 2);
    temp_.sparse("home/site/b.css", mostFileBytes / 2);
    temp_.write("home/site/c.css", ".c{}");
    const PageFiles page = open("home/site/index.html");
    // c.css would fit in what is left, yet it is neither read nor given a note: the first file
    // that goes over ends the reading.
    EXPECT_EQ(names(page), (std::vector<std::string>{"index.html", "a.css"}));
    EXPECT_EQ(cascade(page), (std::vector<std::string>{"a.css", "a.css"})) << "what was read still applies";
    ASSERT_EQ(page.notes.size(), 1u);
    EXPECT_EQ(page.notes[0].reason, NoteReason::TotalTooLarge);
    EXPECT_EQ(page.notes[0].message, "index.html, line 2: b.css is not read: the page's files together would be "
                                     "larger than 16 MiB, so no more are read");
}

TEST_F(PageFilesTest, APageThatCannotBeReadSaysWhyAndReadsNothingElse)
{
    temp_.write("home/site/a.css", ".a{}");
    ASSERT_EQ(::mkfifo((temp_ / "home/site/fifo.html").c_str(), 0600), 0);
    temp_.link("home/site/loop.html", "loop.html");
    temp_.sparse("home/site/big.html", mostFileBytes + 1);
    const fs::path deleted = temp_.write("home/site/gone.html", "link a.css\n");
    fs::remove(deleted);
    const struct {
        const char* page;
        ReadProblem problem;
        const char* reason;
    } rows[] = {
        {"home/site/gone.html", ReadProblem::NoSuchFile, "there is no such file"},
        {"home/site/fifo.html", ReadProblem::NamedPipe, "it is a named pipe, not a file"},
        {"home/site/loop.html", ReadProblem::SymlinkLoop, "its symbolic links go round in a loop"},
        {"home/site/big.html", ReadProblem::TooLarge, "it is larger than 16 MiB"},
        {"home/site", ReadProblem::Folder, "it is a folder"},
    };
    for (const auto& row : rows) {
        const PageFiles page = open(row.page);
        EXPECT_EQ(page.problem, row.reason) << row.page;
        EXPECT_EQ(page.pageProblem, row.problem) << row.page;
        // A page that cannot be read leaves no half-filled result: no files and no cascade, with
        // both the wording and the kind of failure to go by.
        EXPECT_TRUE(page.files.empty()) << row.page;
        EXPECT_TRUE(page.cascade.empty()) << row.page;
    }
}

} // namespace
} // namespace tintwell
