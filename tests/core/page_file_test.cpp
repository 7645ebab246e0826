// What the user offers (a file, text, application/x-color) and how a file is
// read: every kind of file that is not a readable page gets its reason, at once.
#include "core/offer.h"
#include "core/page_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tintwell {
namespace {

namespace fs = std::filesystem;

// The folder also holds the pipe and the symbolic links a test makes. remove_all deletes a link
// itself and does not follow it, so a loop of links is no trouble to TearDown.
class PageFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tintwell-page-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, std::string_view bytes)
    {
        // Written by length in binary mode, so the size on disk is exactly bytes.size(), which the
        // test at the 16 MiB limit depends on.
        std::ofstream(dir_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return dir_ / name;
    }

    fs::path dir_;
};

OfferReading opened(const fs::path& path)
{
    Offer offer;
    offer.kind = Offer::Kind::Open;
    offer.files = {path};
    return readOffer(offer);
}

TEST_F(PageFileTest, APageIsReadAsAPasteIs)
{
    const OfferReading read = opened(write("page.html", "<html><body bgcolor=fff text=\"#102030\">hi"));
    EXPECT_FALSE(read.refused());
    EXPECT_EQ(read.reading.page[0], (Rgb{15, 15, 15})) << "fff as a browser reads it";
    EXPECT_EQ(read.reading.page[1], (Rgb{0x10, 0x20, 0x30}));
}

TEST_F(PageFileTest, EveryFileThatIsNoPageSaysWhy)
{
    fs::create_directory(dir_ / "folder");
    // Nothing opens this pipe for writing, so a plain blocking open for reading would wait for
    // good and hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // A symbolic link may be made before its target exists, which lets the two point at each
    // other; resolving either one then goes round without end.
    fs::create_symlink(dir_ / "loop-b", dir_ / "loop-a");
    fs::create_symlink(dir_ / "loop-a", dir_ / "loop-b");
    const struct {
        fs::path path;
        const char* reason;
    } rows[] = {
        {dir_ / "folder", "it is a folder"},
        {dir_ / "fifo", "it is a named pipe, not a file"},
        {"/dev/zero", "it is a device, not a file"},
        {dir_ / "missing.html", "there is no such file"},
        {dir_ / "loop-a", "its symbolic links go round in a loop"},
        // A regular file whose reading fails, even for root.
        {"/proc/self/mem", "it cannot be read: Input/output error"},
    };
    for (const auto& row : rows) {
        const OfferReading read = opened(row.path);
        // The problem is the same for each of these rows, so the reason is what tells them apart.
        EXPECT_EQ(read.problem, FileProblem::Unreadable) << row.path;
        EXPECT_EQ(read.reason, row.reason) << row.path;
        EXPECT_FALSE(read.reading.changesAnything()) << row.path;
    }
}

TEST_F(PageFileTest, AFileDeletedWhileItIsReadIsRefused)
{
    const fs::path path = write("going.css", "body { background: red }");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The open descriptor keeps the contents alive after the name is gone, so a read would still
    // succeed; the refusal has to come from noticing that the file has no name left.
    fs::remove(path);
    const FileBytes file = readFileBytes(fd);
    EXPECT_EQ(file.problem, FileProblem::Unreadable);
    EXPECT_EQ(file.reason, "it was deleted while it was being read");
    EXPECT_EQ(file.bytes, "");
}

TEST_F(PageFileTest, SixteenMebibytesAreReadAndOneByteMoreIsRefused)
{
    std::string page = "<body bgcolor=navy>";
    // Padded to exactly the limit, which is still accepted; the one space added below makes it 16
    // MiB and a byte, which is not.
    page.resize(mostOfferedBytes, ' ');
    EXPECT_EQ(opened(write("full.html", page)).reading.page[0], (Rgb{0, 0, 128}));
    page += ' ';
    const OfferReading over = opened(write("over.html", page));
    EXPECT_EQ(over.problem, FileProblem::TooLarge);
    EXPECT_EQ(over.reason, "it is larger than 16 MiB");
    EXPECT_FALSE(over.reading.changesAnything());
}

TEST_F(PageFileTest, AFileOfAnySizeIsReadWhole)
{
    // Past the first guess of its size, as a file that grows while it is read.
    std::string bytes(300000, 'x');
    // Letters at every seventh place keep the text from being uniform, so a piece put in the wrong
    // place is likely to show: place 7 gets 'h', and place 28 gets 'c', as 28 % 26 is 2.
    for (std::size_t i = 0; i < bytes.size(); i += 7)
        bytes[i] = static_cast<char>('a' + i % 26);
    const int fd = ::open(write("grown.css", bytes).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The tail is added after the open and before the read, through another stream on the same
    // file, so the descriptor must give 300,004 bytes, four more than the file had when opened.
    std::ofstream(dir_ / "grown.css", std::ios::binary | std::ios::app) << "tail";
    EXPECT_EQ(readFileBytes(fd).bytes, bytes + "tail");
}

// Which part of an offer is read: a page file first, then text, then
// application/x-color, each only when the one before names no colour.
TEST_F(PageFileTest, AnOfferIsReadFileFirstThenTextThenXColor)
{
    // Both bytes of each channel are equal, so the value reads the same in either byte order.
    const std::string navyXColor("\x00\x00\x00\x00\x80\x80\xff\xff", 8);
    const fs::path page = write("page.HTM", "<body bgcolor=lime>");
    const fs::path notes = write("notes.txt", "<body bgcolor=red>");
    const struct {
        const char* name;
        Offer offer;
        std::optional<Rgb> background;
        std::optional<Rgb> edited;
    } rows[] = {
        {"page file before text", {Offer::Kind::Drop, {notes, page}, "<body bgcolor=blue>", navyXColor},
         Rgb{0, 255, 0}, std::nullopt},
        {"a drop takes no other file", {Offer::Kind::Drop, {notes}, "<body bgcolor=blue>", std::nullopt},
         Rgb{0, 0, 255}, std::nullopt},
        {"an open takes any file", {Offer::Kind::Open, {notes}, std::nullopt, std::nullopt}, Rgb{255, 0, 0},
         std::nullopt},
        {"text with no colour gives way", {Offer::Kind::Paste, {}, "just words", navyXColor}, std::nullopt,
         Rgb{0, 0, 128}},
        {"x-color alone", {Offer::Kind::Paste, {}, std::nullopt, navyXColor}, std::nullopt, Rgb{0, 0, 128}},
        {"nothing at all", {}, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        const OfferReading read = readOffer(row.offer);
        EXPECT_FALSE(read.refused()) << row.name;
        // An empty optional stands for a colour that must not be set, so a row checks both the
        // part that was read and the one that was passed over.
        EXPECT_EQ(read.reading.page[0], row.background) << row.name;
        EXPECT_EQ(read.reading.edited, row.edited) << row.name;
    }
}

TEST_F(PageFileTest, TextOverTheLimitIsRefusedWhole)
{
    Offer offer;
    offer.text = "<body bgcolor=navy>" + std::string(mostOfferedBytes, ' ');
    const OfferReading read = readOffer(offer);
    EXPECT_EQ(read.problem, FileProblem::TooLarge);
    EXPECT_EQ(describe(read), "it is more than 16 MiB of text; nothing changes");
    EXPECT_FALSE(read.reading.changesAnything());
}

} // namespace
} // namespace tintwell
