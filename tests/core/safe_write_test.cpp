// Writing the page's files back: all of them or none, never over a file
// changed since it was read, never leaving a temporary file behind.
#include "core/safe_write.h"

#include "site_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tintwell {
namespace {

namespace fs = std::filesystem;
using testing_files::readAll;
using testing_files::TempFolder;

// Records the file's identity at the moment of the call, so it must run before whatever a test
// does to the file in between. The path is resolved first: a symbolic link gives the file it leads
// to, and a missing file throws.
FileChange changeOf(const fs::path& path, std::string bytes)
{
    const fs::path real = fs::canonical(path);
    return {real, readFileBytes(real).identity, std::move(bytes)};
}

// Counts by the ".tintwell-" in an entry's own name, at any depth below the folder; the name of
// the folder itself is not looked at.
int temporariesIn(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        count += entry.path().filename().string().find(".tintwell-") != std::string::npos ? 1 : 0;
    return count;
}

const char* problemName(WriteProblem problem)
{
    switch (problem) {
    case WriteProblem::None: return "None";
    case WriteProblem::ChangedSinceRead: return "ChangedSinceRead";
    case WriteProblem::DeletedSinceRead: return "DeletedSinceRead";
    case WriteProblem::CannotCheck: return "CannotCheck";
    case WriteProblem::ReadOnlyFile: return "ReadOnlyFile";
    case WriteProblem::ReadOnlyDisk: return "ReadOnlyDisk";
    case WriteProblem::PermissionDenied: return "PermissionDenied";
    case WriteProblem::DiskFull: return "DiskFull";
    case WriteProblem::WriteFailed: return "WriteFailed";
    case WriteProblem::RenameFailed: return "RenameFailed";
    }
    return "?";
}

// What a write did, as one line to compare: its problem, the file's name, why,
// how many files it replaced.
std::string described(const WriteResult& result)
{
    if (result.ok())
        return "None (" + std::to_string(result.replaced) + " replaced)";
    return std::string(problemName(result.problem)) + " " + result.file.filename().string() + ": " + result.reason +
           " (" + std::to_string(result.replaced) + " replaced)";
}

// Runs `body` in a child process, whose changes to its user or its mounts
// end with it, and returns the line it gives back.
std::string inChild(const std::function<std::string()>& body)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        // The child ends with _exit, so the parent's temporary folder and GoogleTest's own state
        // are not torn down a second time from the copy. A check that failed in here would not
        // reach the parent either, which is why the result travels as a line.
        const std::string line = body();
        const ssize_t written = ::write(pipe[1], line.data(), line.size());
        ::_exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string line;
    char buffer[512];
    // The parent has closed its writing end, so read returns 0 once the child is gone. The pipe is
    // emptied before waitpid, as a child stuck on a full pipe would not exit.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return line;
}

// Root's writes pass every permission bit, so a test of them runs as nobody.
std::string asOneWhomPermissionsStop()
{
    if (::geteuid() != 0)
        return {};
    // The user id goes last: once it is given up, the process may no longer change its groups.
    // There is no way back, so this belongs in a child.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        return "SKIP: cannot become nobody";
    return {};
}

bool writeFile(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    // The text goes in one call because the kernel takes a uid_map or gid_map in a single write.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Mounts of its own for a child: as root directly, otherwise in a user namespace of its own.
std::string inOwnMounts()
{
    // Both ids are read before unshare, since in a new user namespace they are not mapped yet and
    // would show as the overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("SKIP: no mount namespace: ") + std::strerror(errno);
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("SKIP: no user namespace: ") + std::strerror(errno);
        // An ordinary user may write gid_map once setgroups has been denied, so the order counts.
        // A map of "0 1000 1" makes user 1000 outside root inside, for that one id.
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "SKIP: cannot map the user into its namespace";
    }
    // Mounts may be shared with the parent's namespace, and a tmpfs mounted by the child would
    // then appear there too, so the tree is made private before anything is mounted.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("SKIP: cannot make the mounts private: ") + std::strerror(errno);
    return {};
}

void skipOrExpect(const std::string& line, const std::string& expected)
{
    // GTEST_SKIP returns from this function, not from the test that called it, so the checks after
    // the call still run. They hold for a skipped child as well, since it gives up before it
    // writes to the files.
    if (line.starts_with("SKIP: "))
        GTEST_SKIP() << line.substr(6);
    EXPECT_EQ(line, expected);
}

TEST(SafeWriteTest, TheFilesAreWrittenKeepingModeOwnerAndLinks)
{
    TempFolder temp;
    const fs::path page = temp.write("site/index.html", "<body bgcolor=red>");
    const fs::path sheet = temp.write("site/css/v2.css", "body { color: red }");
    temp.link("site/css/current.css", "v2.css");
    fs::permissions(page, fs::perms(0640));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(page.c_str(), 65534, 65534), 0);
    }

    // Its change asks for the bytes it already has. It counts among the 3 replaced, yet its inode
    // must stay, which a new file renamed over it would not allow.
    const fs::path same = temp.write("site/same.css", "a { color: red }");
    const std::uint64_t sameInode = readFileBytes(same).identity.inode;

    const FileChange changes[] = {changeOf(page, "<body bgcolor=blue>"),
                                  changeOf(temp / "site/css/current.css", "body { color: navy }"),
                                  changeOf(same, "a { color: red }")};
    const WriteResult result = writeFiles(changes);
    EXPECT_EQ(described(result), "None (3 replaced)");
    EXPECT_EQ(readFileBytes(same).identity.inode, sameInode) << "a file that needs no change is left as it is";
    EXPECT_EQ(readAll(page), "<body bgcolor=blue>");
    EXPECT_EQ(readAll(sheet), "body { color: navy }");
    EXPECT_TRUE(fs::is_symlink(temp / "site/css/current.css"));
    EXPECT_EQ(fs::read_symlink(temp / "site/css/current.css"), "v2.css");
    struct stat status{};
    ASSERT_EQ(::stat(page.c_str(), &status), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
    }
    EXPECT_EQ(temporariesIn(temp.root()), 0);
}

struct ChangeCase {
    const char* name;
    std::function<void(const fs::path&)> meanwhile; // done to the page between reading and writing
    WriteProblem problem;
    const char* reason;
};

void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.name; }

class ChangedSinceReadTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedSinceReadTest, NothingIsWritten)
{
    TempFolder temp;
    const fs::path sheet = temp.write("site/site.css", "body { color: red }");
    const fs::path page = temp.write("site/index.html", "<body bgcolor=red>");
    // The page, which changes, stands second, so a writer that checked and replaced one file at a
    // time would have written the sheet before it noticed.
    const FileChange changes[] = {changeOf(sheet, "body { color: navy }"), changeOf(page, "<body bgcolor=blue>")};
    // Has to come after changeOf, which took the identity that the file is held against.
    GetParam().meanwhile(page);
    // Keeps what the other change left, so the test can tell that it survives; a deleted page
    // gives an empty string and is not compared.
    const std::string pageNow = fs::exists(page) ? readAll(page) : "";

    const WriteResult result = writeFiles(changes);
    EXPECT_EQ(result.problem, GetParam().problem);
    EXPECT_EQ(result.file, changes[1].realPath);
    EXPECT_EQ(result.reason, GetParam().reason);
    EXPECT_EQ(result.replaced, 0u);
    EXPECT_EQ(readAll(sheet), "body { color: red }") << "the sheet, which did not change, is not written either";
    if (fs::exists(page)) {
        EXPECT_EQ(readAll(page), pageNow);
    }
    EXPECT_EQ(temporariesIn(temp.root()), 0);
}

// Truncates an existing file in place, so it remains the same file with new contents; a missing
// one is created.
void overwrite(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Page, ChangedSinceReadTest,
    testing::Values(
        ChangeCase{"ContentAndSize", [](const fs::path& page) { overwrite(page, "<body bgcolor=green>"); },
                   WriteProblem::ChangedSinceRead, "it was changed since it was read"},
        ChangeCase{"SameSize", [](const fs::path& page) { overwrite(page, "<body bgcolor=tan>"); },
                   WriteProblem::ChangedSinceRead, "it was changed since it was read"},
        ChangeCase{"SameSizeAndTime",
                   [](const fs::path& page) {
                       struct stat before{};
                       ::stat(page.c_str(), &before);
                       overwrite(page, "<body bgcolor=tan>");
                       // The old times go back to the nanosecond, and "tan" is as long as "red",
                       // so neither size nor modification time shows the change.
                       const struct timespec times[2] = {before.st_atim, before.st_mtim};
                       ::utimensat(AT_FDCWD, page.c_str(), times, 0);
                   },
                   WriteProblem::ChangedSinceRead, "it was changed since it was read"},
        ChangeCase{"ReplacedBySameBytes",
                   [](const fs::path& page) {
                       const std::string bytes = readAll(page);
                       // Removed first so that the same bytes come back as a new file and not as a
                       // rewrite of the old one.
                       fs::remove(page);
                       overwrite(page, bytes);
                   },
                   WriteProblem::ChangedSinceRead, "it was changed since it was read"},
        ChangeCase{"ReplacedByALink",
                   [](const fs::path& page) {
                       // The link leads to the very file that was read, with its bytes and
                       // modification time unchanged, so following it would find no difference
                       // there; the link in the page's place has to count as one.
                       fs::rename(page, page.string() + ".old");
                       fs::create_symlink(page.filename().string() + ".old", page);
                   },
                   WriteProblem::ChangedSinceRead, "it was changed since it was read"},
        ChangeCase{"Deleted", [](const fs::path& page) { fs::remove(page); }, WriteProblem::DeletedSinceRead,
                   "it was deleted since it was read"}),
    [](const testing::TestParamInfo<ChangeCase>& row) { return std::string(row.param.name); });

TEST(SafeWriteTest, AReadOnlyFileIsNotReplaced)
{
    TempFolder temp;
    const fs::path page = temp.write("site/index.html", "<body bgcolor=red>");
    fs::permissions(temp.root(), fs::perms(0755));
    // The folder is open to all and the file is not: replacing a file by a rename needs leave from
    // the folder alone, so the refusal has to come from the file's own mode.
    fs::permissions(temp / "site", fs::perms(0777));
    fs::permissions(page, fs::perms(0444));
    const std::string line = inChild([&] {
        if (std::string skip = asOneWhomPermissionsStop(); !skip.empty())
            return skip;
        const FileChange changes[] = {changeOf(page, "<body bgcolor=blue>")};
        return described(writeFiles(changes));
    });
    skipOrExpect(line, "ReadOnlyFile index.html: it is read-only (0 replaced)");
    EXPECT_EQ(readAll(page), "<body bgcolor=red>");
    EXPECT_EQ(temporariesIn(temp.root()), 0);
}

TEST(SafeWriteTest, WhenTheSecondFilesFolderIsReadOnlyTheFirstIsNotReplacedEither)
{
    TempFolder temp;
    const fs::path page = temp.write("site/index.html", "<body bgcolor=red>");
    const fs::path sheet = temp.write("site/locked/site.css", "body { color: red }");
    fs::permissions(temp.root(), fs::perms(0755));
    fs::permissions(temp / "site", fs::perms(0777));
    fs::permissions(page, fs::perms(0666));
    fs::permissions(sheet, fs::perms(0666));
    // Both files may be written, but the sheet's folder takes no new entry. The sheet stands
    // second, so by then the page's new copy may already exist and has to go.
    fs::permissions(temp / "site/locked", fs::perms(0555));
    const std::string line = inChild([&] {
        if (std::string skip = asOneWhomPermissionsStop(); !skip.empty())
            return skip;
        const FileChange changes[] = {changeOf(page, "<body bgcolor=blue>"), changeOf(sheet, "body { color: navy }")};
        return described(writeFiles(changes));
    });
    skipOrExpect(line, "PermissionDenied site.css: permission to write in its folder is denied (0 replaced)");
    EXPECT_EQ(readAll(page), "<body bgcolor=red>");
    EXPECT_EQ(readAll(sheet), "body { color: red }");
    EXPECT_EQ(temporariesIn(temp.root()), 0) << "the first file's new copy is gone too";
}

// On a small file system of the child's own: a read-only one, and a full one.
TEST(SafeWriteTest, AReadOnlyDiskIsNotWritten)
{
    TempFolder temp;
    fs::create_directory(temp / "disk");
    const fs::path disk = temp / "disk";
    const std::string line = inChild([&] {
        if (std::string skip = inOwnMounts(); !skip.empty())
            return skip;
        if (::mount("tintwell-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("SKIP: cannot mount a tmpfs: ") + std::strerror(errno);
        // The page has to be made before the remount, which then leaves the read-only disk as the
        // one obstacle.
        const fs::path page = disk / "index.html";
        overwrite(page, "<body bgcolor=red>");
        const FileChange changes[] = {changeOf(page, "<body bgcolor=blue>")};
        if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("SKIP: cannot make the tmpfs read-only: ") + std::strerror(errno);
        // Read back in the child, because its mount cannot be seen from the parent.
        return described(writeFiles(changes)) + ", " + readAll(page);
    });
    skipOrExpect(line, "ReadOnlyDisk index.html: the disk it is on is read-only (0 replaced), <body bgcolor=red>");
}

TEST(SafeWriteTest, AFullDiskLeavesEveryFileAsItWas)
{
    TempFolder temp;
    fs::create_directory(temp / "disk");
    const fs::path disk = temp / "disk";
    const std::string line = inChild([&] {
        if (std::string skip = inOwnMounts(); !skip.empty())
            return skip;
        if (::mount("tintwell-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("SKIP: cannot mount a tmpfs: ") + std::strerror(errno);
        const fs::path sheet = disk / "site.css";
        const fs::path page = disk / "index.html";
        // Of the disk's 64 KiB the old page takes 40, so at most 24 are left for the new one,
        // which needs 40 KiB and a byte.
        const std::string big(40 * 1024, 'x');
        overwrite(sheet, "body { color: red }");
        overwrite(page, big);
        // The sheet's new file fits; the page's does not, beside the old one.
        const FileChange changes[] = {changeOf(sheet, "body { color: navy }"), changeOf(page, big + "!")};
        // The write is finished before its traces are gathered, and the page is compared here so
        // that 40 KiB need not pass through the pipe.
        const std::string result = described(writeFiles(changes));
        return result + ", " + readAll(sheet) + ", " + (readAll(page) == big ? "page as it was" : "PAGE CHANGED") +
               ", " + std::to_string(temporariesIn(disk)) + " temporaries";
    });
    skipOrExpect(line, "DiskFull index.html: the disk is full (0 replaced), body { color: red }, page as it was, "
                       "0 temporaries");
}

} // namespace
} // namespace tintwell
