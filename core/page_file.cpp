#include "core/page_file.h"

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

PageFile refused(std::string problem)
{
    PageFile file;
    file.reading.kind = ReadKind::Unreadable;
    file.problem = std::move(problem);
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

PageFile readPageFile(const std::filesystem::path& path)
{
    // Non-blocking, so that even opening a FIFO returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(reasonOf(errno));
    return readPageFile(fd);
}

PageFile readPageFile(int descriptor)
{
    const Descriptor fd(descriptor);
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0)
        return refused(reasonOf(errno));
    if (std::string problem = kindProblem(status.st_mode); !problem.empty())
        return refused(std::move(problem));

    // One byte past the most, to tell a file of exactly 16 MiB from a larger one;
    // the size stat gives is not trusted, as a file can grow while it is read.
    std::string bytes(mostFileBytes + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refused(reasonOf(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > mostFileBytes) {
        PageFile file;
        file.reading.kind = ReadKind::TooLarge;
        file.problem = "it is larger than 16 MiB";
        return file;
    }
    if (::fstat(fd.get(), &status) == 0 && status.st_nlink == 0)
        return refused("it was deleted while it was being read");
    bytes.resize(got);
    PageFile file;
    file.reading = readColourText(bytes);
    return file;
}

} // namespace tintwell
