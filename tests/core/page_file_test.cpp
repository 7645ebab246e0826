// Opening a page from the command line: every kind of file that is not a
// readable page gets its reason, at once.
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

class PageFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tintwell-page-XXXXXX").string();
        // mkdtemp writes the real name over the X's, so it needs the string's own writable buffer.
        // A failure here ends SetUp before dir_ is set, and the test body is skipped.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // remove_all deletes symbolic links without following them, so the looping links are no
    // obstacle.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, std::string_view bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(dir_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return dir_ / name;
    }

    fs::path dir_;
};

TEST_F(PageFileTest, APageIsReadAsAPasteIs)
{
    const PageFile file = readPageFile(write("page.html", "<html><body bgcolor=fff text=\"#102030\">hi"));
    EXPECT_EQ(file.problem, "");
    // Without a "#", each f is a channel of its own, 0F or 15, and not doubled to FF as in CSS.
    EXPECT_EQ(file.reading.page[0], (Rgb{15, 15, 15})) << "fff as a browser reads it";
    EXPECT_EQ(file.reading.page[1], (Rgb{0x10, 0x20, 0x30}));
}

TEST_F(PageFileTest, EveryFileThatIsNoPageSaysWhy)
{
    fs::create_directory(dir_ / "folder");
    // Nobody opens this pipe for writing, so a plain blocking open for reading would wait without
    // end; the refusal has to come without such a wait.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // A link can be made before its target exists, so the first may name the second, which then
    // points back.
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
        const PageFile file = readPageFile(row.path);
        EXPECT_EQ(file.problem, row.reason) << row.path;
        // A refusal must also leave the reading empty, so a caller that applies it changes no
        // colour.
        EXPECT_FALSE(file.reading.changesAnything()) << row.path;
    }
}

TEST_F(PageFileTest, AFileDeletedWhileItIsReadIsRefused)
{
    const fs::path path = write("going.css", "body { background: red }");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The open descriptor keeps the bytes readable after the name is gone, so the refusal has to
    // come from noticing the deletion, not from a failed read.
    fs::remove(path);
    const PageFile file = readPageFile(fd);
    EXPECT_EQ(file.problem, "it was deleted while it was being read");
    EXPECT_FALSE(file.reading.changesAnything());
}

TEST_F(PageFileTest, SixteenMebibytesAreReadAndOneByteMoreIsRefused)
{
    std::string page = "<body bgcolor=navy>";
    // Pads with spaces up to exactly the limit, which is still accepted; the tag at the front must
    // give navy, 0,0,128. One more space below tips it over.
    page.resize(mostFileBytes, ' ');
    EXPECT_EQ(readPageFile(write("full.html", page)).reading.page[0], (Rgb{0, 0, 128}));
    page += ' ';
    const PageFile over = readPageFile(write("over.html", page));
    EXPECT_EQ(over.problem, "it is larger than 16 MiB");
    EXPECT_FALSE(over.reading.changesAnything());
}

} // namespace
} // namespace tintwell
