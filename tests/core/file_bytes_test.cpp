// One file's bytes and identity, by the rules every file of the page is read by.
#include "core/file_bytes.h"

#include "site_test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintwell {
namespace {

namespace fs = std::filesystem;
using testing_files::TempFolder;

TEST(FileBytesTest, TheIdentityIsTheFileAsStatSawItAfterReading)
{
    TempFolder temp;
    const fs::path path = temp.write("a.css", "body { color: red }");
    const FileBytes file = readFileBytes(path);
    ASSERT_EQ(file.reason, "");
    EXPECT_EQ(file.bytes, "body { color: red }");
    struct stat status{};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // 19 is the number of bytes in the text written above. Device, inode, size, both parts of the
    // modification time and the content's hash must all agree with what stat() reports afterwards.
    EXPECT_EQ(file.identity, (FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                           static_cast<std::uint64_t>(status.st_ino), 19,
                                           static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                           static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                                           contentHashOf("body { color: red }")}));
    // One letter differs and the length does not, so the hash tells apart two contents that a size
    // check would take for the same.
    EXPECT_NE(contentHashOf("body { color: red }"), contentHashOf("body { color: rod }"));
}

// The limit is inclusive: a file of exactly that size is read whole and one byte more is refused.
TEST(FileBytesTest, ReadsUpToTheMostAndNotAByteMore)
{
    TempFolder temp;
    const fs::path exactly = temp.sparse("exactly", mostFileBytes);
    const fs::path over = temp.sparse("over", mostFileBytes + 1);
    EXPECT_EQ(readFileBytes(exactly).bytes.size(), mostFileBytes);
    EXPECT_EQ(readFileBytes(over).problem, ReadProblem::TooLarge);
    EXPECT_EQ(readFileBytes(over).reason, "it is larger than 16 MiB");
    const fs::path small = temp.write("small", std::string(1025, 'x'));
    // The second argument replaces the usual limit, and the reason names the limit in force: 1024
    // becomes 1 KiB.
    EXPECT_EQ(readFileBytes(small, 1024).reason, "it is larger than 1 KiB");
    EXPECT_EQ(readFileBytes(small, 1025).bytes.size(), 1025u);
}

TEST(FileBytesTest, EveryFileThatIsNotARegularFileSaysWhyAtOnce)
{
    TempFolder temp;
    // Opening a pipe to read normally waits for a writer. This one has none, so a reader that
    // opened it in the ordinary way would hang the test.
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    // A link that names itself, which no amount of following can resolve.
    temp.link("loop", "loop");
    const struct {
        fs::path path;
        ReadProblem problem;
        const char* reason;
    } rows[] = {
        {temp.root(), ReadProblem::Folder, "it is a folder"},
        {temp / "fifo", ReadProblem::NamedPipe, "it is a named pipe, not a file"},
        {"/dev/zero", ReadProblem::Device, "it is a device, not a file"},
        {temp / "missing", ReadProblem::NoSuchFile, "there is no such file"},
        {temp / "loop", ReadProblem::SymlinkLoop, "its symbolic links go round in a loop"},
        {temp / "missing/x", ReadProblem::NoSuchFile, "there is no such file"},
        {"/proc/self/mem", ReadProblem::ReadFailed, "it cannot be read: Input/output error"},
    };
    for (const auto& row : rows) {
        const FileBytes file = readFileBytes(row.path);
        EXPECT_EQ(file.problem, row.problem) << row.path;
        EXPECT_EQ(file.reason, row.reason) << row.path;
        // A refused file hands back no bytes, so a caller cannot mistake part of a file for the
        // whole.
        EXPECT_EQ(file.bytes, "") << row.path;
    }
}

TEST(FileBytesTest, AFileDeletedWhileItIsReadIsRefused)
{
    TempFolder temp;
    const fs::path path = temp.write("going.css", "body { background: red }");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Removing the name leaves the open descriptor readable, so a successful read alone does not
    // show that the file is still there. The refusal has to come from a separate check.
    fs::remove(path);
    const FileBytes file = readFileBytes(fd);
    EXPECT_EQ(file.problem, ReadProblem::DeletedWhileRead);
    EXPECT_EQ(file.reason, "it was deleted while it was being read");
}

} // namespace
} // namespace tintwell
