// What the user offers (a file, text, application/x-color), read through the
// one entry: which part is read, and a refused file's reason passed on.
#include "core/offer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tintwell {
namespace {

namespace fs = std::filesystem;

// Gives a test a new temporary folder of its own, so files written by one test cannot be met by
// another; the folder goes with its contents when the test ends.
class OfferTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tintwell-page-XXXXXX").string();
        // mkdtemp fills in the six X in place, so the template must be a writable string that ends
        // in them. dir_ is taken from it after the call, when it holds the real name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, std::string_view bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its path is returned to be read.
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

TEST_F(OfferTest, APageIsReadAsAPasteIs)
{
    const OfferReading read = opened(write("page.html", "<html><body bgcolor=fff text=\"#102030\">hi"));
    EXPECT_FALSE(read.refused());
    // Without a # the three digits are not the short form of white: each is a whole channel, so f
    // gives 0x0f, which is 15.
    EXPECT_EQ(read.reading.page[0], (Rgb{15, 15, 15})) << "fff as a browser reads it";
    EXPECT_EQ(read.reading.page[1], (Rgb{0x10, 0x20, 0x30}));
}

TEST_F(OfferTest, AFileThatIsNoPageSaysWhyAndChangesNothing)
{
    fs::create_directory(dir_ / "folder");
    const struct {
        fs::path path;
        ReadProblem problem;
        const char* note;
    } rows[] = {
        {dir_ / "folder", ReadProblem::Folder, "it is a folder; nothing changes"},
        {"/dev/zero", ReadProblem::Device, "it is a device, not a file; nothing changes"},
        {dir_ / "missing.html", ReadProblem::NoSuchFile, "there is no such file; nothing changes"},
    };
    for (const auto& row : rows) {
        const OfferReading read = opened(row.path);
        EXPECT_EQ(read.problem, row.problem) << row.path;
        EXPECT_EQ(describe(read), row.note) << row.path;
        EXPECT_FALSE(read.reading.changesAnything()) << row.path;
    }
}

// Which part of an offer is read: a page file first, then text, then
// application/x-color, each only when the one before names no colour.
TEST_F(OfferTest, AnOfferIsReadFileFirstThenTextThenXColor)
{
    // The length is given because the literal starts with a zero byte, where a plain C string
    // would end. The eight bytes are four 16-bit channels: red 0, green 0, blue 0x8080 and alpha
    // 0xffff, so blue comes out as 0x80, or 128.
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
        EXPECT_EQ(read.reading.page[0], row.background) << row.name;
        EXPECT_EQ(read.reading.edited, row.edited) << row.name;
    }
}

TEST_F(OfferTest, TextOverTheLimitIsRefusedWhole)
{
    Offer offer;
    // The colour stands in the first 19 bytes, before the padding that takes the text over the
    // limit, so a reader that merely cut the text short would still find navy and fail here.
    offer.text = "<body bgcolor=navy>" + std::string(mostFileBytes, ' ');
    const OfferReading read = readOffer(offer);
    EXPECT_EQ(read.problem, ReadProblem::TooLarge);
    EXPECT_EQ(describe(read), "it is more than 16 MiB of text; nothing changes");
    EXPECT_FALSE(read.reading.changesAnything());
}

} // namespace
} // namespace tintwell
