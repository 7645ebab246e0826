#include "core/page_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintwell {
namespace {

std::string reasonOf(int error)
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

// Anything but a regular file could block (a FIFO with no writer) or never
// end (/dev/zero), so it is refused before a byte is read.
std::string kindProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    return "it is not a regular file";
}

FileBytes refused(FileProblem problem, std::string reason)
{
    FileBytes file;
    file.problem = problem;
    file.reason = std::move(reason);
    return file;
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

} // namespace

FileBytes readFileBytes(const std::filesystem::path& path)
{
    // Non-blocking, so that even opening a FIFO returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(FileProblem::Unreadable, reasonOf(errno));
    return readFileBytes(fd);
}

FileBytes readFileBytes(int descriptor)
{
    const Descriptor fd(descriptor);
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0)
        return refused(FileProblem::Unreadable, reasonOf(errno));
    if (std::string problem = kindProblem(status.st_mode); !problem.empty())
        return refused(FileProblem::Unreadable, std::move(problem));

    // Room for one byte past the most, to tell a file of exactly 16 MiB from a
    // larger one. The size stat gives is only a first guess, as a file can grow
    // while it is read; a page's many small sheets each take what they need.
    constexpr std::size_t room = mostOfferedBytes + 1;
    const auto statSize = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
    std::string bytes(std::min(room, statSize + 1), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() == room)
                break;
            bytes.resize(std::min(room, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refused(FileProblem::Unreadable, reasonOf(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > mostOfferedBytes)
        return refused(FileProblem::TooLarge, "it is larger than 16 MiB");
    if (::fstat(fd.get(), &status) == 0 && status.st_nlink == 0)
        return refused(FileProblem::Unreadable, "it was deleted while it was being read");
    bytes.resize(got);
    FileBytes file;
    file.bytes = std::move(bytes);
    return file;
}

} // namespace tintwell
