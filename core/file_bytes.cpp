#include "core/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tintwell {
namespace {

FileBytes refused(ReadProblem problem, std::string reason)
{
    FileBytes file;
    file.problem = problem;
    file.reason = std::move(reason);
    return file;
}

FileBytes refusedForError(int error) { return refused(readProblemOfError(error), reasonOfError(error)); }

// Anything but a regular file could block (a FIFO with no writer) or never
// end (/dev/zero), so it is refused before a byte is read.
FileBytes refusedForKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return refused(ReadProblem::Folder, "it is a folder");
    if (S_ISFIFO(mode))
        return refused(ReadProblem::NamedPipe, "it is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return refused(ReadProblem::Device, "it is a device, not a file");
    if (S_ISSOCK(mode))
        return refused(ReadProblem::Socket, "it is a socket, not a file");
    return refused(ReadProblem::NotRegularFile, "it is not a regular file");
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kib = 1024;
    if (bytes % (kib * kib) == 0)
        return std::to_string(bytes / (kib * kib)) + " MiB";
    if (bytes % kib == 0)
        return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + " bytes";
}

FileBytes refusedForSize(std::size_t most)
{
    return refused(ReadProblem::TooLarge, "it is larger than " + sizeText(most));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

std::uint64_t contentHashOf(std::string_view bytes)
{
    // Only ever compared within one run of the program, so the standard
    // library's hash, whatever it is, serves.
    return static_cast<std::uint64_t>(std::hash<std::string_view>{}(bytes));
}

ReadProblem readProblemOfError(int error)
{
    switch (error) {
    case ENOENT: return ReadProblem::NoSuchFile;
    case EACCES:
    case EPERM: return ReadProblem::PermissionDenied;
    case ELOOP: return ReadProblem::SymlinkLoop;
    case ENOTDIR: return ReadProblem::PathNotFolder;
    case ENAMETOOLONG: return ReadProblem::NameTooLong;
    case EISDIR: return ReadProblem::Folder;
    default: return ReadProblem::ReadFailed;
    }
}

std::string reasonOfError(int error)
{
    switch (error) {
    case ENOENT: return "there is no such file";
    case EACCES:
    case EPERM: return "permission to read it is denied";
    case ELOOP: return "its symbolic links go round in a loop";
    case ENOTDIR: return "a part of its path is not a folder";
    case ENAMETOOLONG: return "its name is too long";
    case EISDIR: return "it is a folder";
    default: return std::string("it cannot be read: ") + std::strerror(error);
    }
}

FileBytes readFileBytes(const std::filesystem::path& path, std::size_t most)
{
    // Non-blocking, so that even opening a FIFO returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refusedForError(errno);
    return readFileBytes(fd, most);
}

FileBytes readFileBytes(int descriptor, std::size_t most)
{
    const Descriptor fd(descriptor);
    struct stat before{};
    if (::fstat(fd.get(), &before) != 0)
        return refusedForError(errno);
    if (!S_ISREG(before.st_mode))
        return refusedForKind(before.st_mode);
    const auto statedSize = static_cast<std::size_t>(std::max<off_t>(before.st_size, 0));
    if (statedSize > most)
        return refusedForSize(most);

    // Room for what stat says and one byte more, to see the end at once; a
    // file that grows while it is read gets more room, up to one byte past
    // the most, which tells a file of exactly the most from a larger one.
    std::string bytes(statedSize + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > most)
                break;
            bytes.resize(std::min(bytes.size() * 2, most + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refusedForError(errno);
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > most)
        return refusedForSize(most);

    struct stat after{};
    if (::fstat(fd.get(), &after) != 0)
        return refusedForError(errno);
    if (after.st_nlink == 0)
        return refused(ReadProblem::DeletedWhileRead, "it was deleted while it was being read");
    if (!sameVersion(before, after))
        return refused(ReadProblem::ChangedWhileRead, "it changed while it was being read");
    bytes.resize(got);

    FileBytes file;
    file.identity = {static_cast<std::uint64_t>(after.st_dev),
                     static_cast<std::uint64_t>(after.st_ino),
                     static_cast<std::uint64_t>(after.st_size),
                     static_cast<std::int64_t>(after.st_mtim.tv_sec),
                     static_cast<std::int64_t>(after.st_mtim.tv_nsec),
                     contentHashOf(bytes)};
    file.bytes = std::move(bytes);
    return file;
}

} // namespace tintwell
