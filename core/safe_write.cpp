#include "core/safe_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tintwell {
namespace fs = std::filesystem;
namespace {

struct Failure {
    WriteProblem problem = WriteProblem::None;
    std::string reason;
};

Failure writeFailure(int error, const char* doing)
{
    switch (error) {
    case EACCES:
    case EPERM: return {WriteProblem::PermissionDenied, "permission to write in its folder is denied"};
    case EROFS: return {WriteProblem::ReadOnlyDisk, "the disk it is on is read-only"};
    case ENOSPC:
    case EDQUOT: return {WriteProblem::DiskFull, "the disk is full"};
    default: return {WriteProblem::WriteFailed, std::string(doing) + ": " + std::strerror(error)};
    }
}

const Failure changed{WriteProblem::ChangedSinceRead, "it was changed since it was read"};
const Failure deleted{WriteProblem::DeletedSinceRead, "it was deleted since it was read"};

bool sameFile(const struct stat& status, const FileIdentity& identity)
{
    return static_cast<std::uint64_t>(status.st_dev) == identity.device &&
           static_cast<std::uint64_t>(status.st_ino) == identity.inode &&
           static_cast<std::uint64_t>(status.st_size) == identity.size &&
           status.st_mtim.tv_sec == identity.modifiedSeconds && status.st_mtim.tv_nsec == identity.modifiedNanoseconds;
}

// The file on disk is still the one read, to the byte, and may be written.
Failure checkInto(const FileChange& change, struct stat& status, bool& alreadyThere)
{
    // The real path was resolved when it was read: a link there now is another file.
    const int fd = ::open(change.realPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return deleted;
        if (errno == ELOOP)
            return changed;
        return {WriteProblem::CannotCheck, "it cannot be read back to see whether it changed: " + reasonOfError(errno)};
    }
    if (::fstat(fd, &status) != 0 || !sameFile(status, change.asRead)) {
        ::close(fd);
        return changed;
    }
    const FileBytes now = readFileBytes(fd, static_cast<std::size_t>(change.asRead.size));
    switch (now.problem) {
    case ReadProblem::None: break;
    case ReadProblem::DeletedWhileRead: return deleted;
    case ReadProblem::TooLarge:
    case ReadProblem::ChangedWhileRead: return changed;
    default: return {WriteProblem::CannotCheck, "it cannot be read back to see whether it changed: " + now.reason};
    }
    if (now.identity != change.asRead)
        return changed;
    alreadyThere = now.bytes == change.bytes;
    if (::faccessat(AT_FDCWD, change.realPath.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            return {WriteProblem::ReadOnlyDisk, "the disk it is on is read-only"};
        if (errno == EACCES || errno == EPERM)
            return {WriteProblem::ReadOnlyFile, "it is read-only"};
    }
    return {};
}

struct Checked {
    Failure failure;
    struct stat status{}; // what the new file copies from the old
    bool alreadyThere = false; // it holds the new bytes already, so it is left alone
};

Checked check(const FileChange& change)
{
    Checked checked;
    checked.failure = checkInto(change, checked.status, checked.alreadyThere);
    return checked;
}

Failure writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return writeFailure(errno, "the new file cannot be written");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// A hidden name beside the file, so that the rename stays in one folder and
// is atomic, kept short enough for any name the file has.
std::string temporaryPattern(const fs::path& file)
{
    std::string name = file.filename().string();
    if (name.size() > 200)
        name.resize(200);
    return (file.parent_path() / ("." + name + ".tintwell-XXXXXX")).string();
}

// The new file of one change, whole and flushed, with the old one's mode and,
// where we may set them, its owner and group.
Failure writeNewFile(const FileChange& change, const struct stat& old, std::string& temporary)
{
    std::string pattern = temporaryPattern(change.realPath);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return writeFailure(errno, "the new file cannot be made");
    temporary = pattern;
    Failure failure;
    // Owner first: changing it may clear the set-user and set-group bits the mode then restores.
    // One who is not root may still give the file a group of their own; if not, it stays theirs.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        failure = writeFailure(errno, "the new file's permissions cannot be set");
    if (failure.problem == WriteProblem::None)
        failure = writeAll(fd, change.bytes);
    if (failure.problem == WriteProblem::None && ::fsync(fd) != 0)
        failure = writeFailure(errno, "the new file cannot be flushed to disk");
    if (::close(fd) != 0 && failure.problem == WriteProblem::None)
        failure = writeFailure(errno, "the new file cannot be closed");
    return failure;
}

// The temporary files not yet renamed go when the write ends, whatever way.
class Temporaries {
public:
    ~Temporaries()
    {
        for (const std::string& path : paths_)
            if (!path.empty())
                ::unlink(path.c_str());
    }
    std::string& add() { return paths_.emplace_back(); }
    void renamed(std::size_t n) { paths_[n].clear(); }
    const std::string& operator[](std::size_t n) const { return paths_[n]; }

private:
    std::vector<std::string> paths_;
};

void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The files are already in place; a folder that cannot be flushed leaves
    // only the timing of their reaching the disk to the system.
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

WriteResult failed(const FileChange& change, Failure failure, std::size_t replaced = 0)
{
    return {failure.problem, change.realPath, std::move(failure.reason), replaced};
}

} // namespace

WriteResult writeFiles(std::span<const FileChange> changes)
{
    std::vector<Checked> old;
    old.reserve(changes.size());
    for (const FileChange& change : changes)
        if (Checked& checked = old.emplace_back(check(change)); checked.failure.problem != WriteProblem::None)
            return failed(change, std::move(checked.failure));

    Temporaries temporaries;
    for (std::size_t n = 0; n < changes.size(); ++n) {
        std::string& temporary = temporaries.add();
        if (old[n].alreadyThere)
            continue;
        if (Failure failure = writeNewFile(changes[n], old[n].status, temporary); failure.problem != WriteProblem::None)
            return failed(changes[n], std::move(failure));
    }

    // Once more just before the renames, which narrows the time another
    // program's change could be lost in to the renames themselves.
    for (const FileChange& change : changes) {
        struct stat now{};
        if (::lstat(change.realPath.c_str(), &now) != 0)
            return failed(change, errno == ENOENT ? deleted : changed);
        if (!sameFile(now, change.asRead))
            return failed(change, changed);
    }

    std::set<fs::path> folders;
    for (std::size_t n = 0; n < changes.size(); ++n) {
        if (old[n].alreadyThere)
            continue;
        if (::rename(temporaries[n].c_str(), changes[n].realPath.c_str()) != 0)
            return failed(changes[n],
                          {WriteProblem::RenameFailed, writeFailure(errno, "the new file cannot replace it").reason}, n);
        temporaries.renamed(n);
        folders.insert(changes[n].realPath.parent_path());
    }
    for (const fs::path& folder : folders)
        syncFolder(folder);
    WriteResult result;
    result.replaced = changes.size();
    return result;
}

} // namespace tintwell
