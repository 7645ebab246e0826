#include "live/site_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tintwell {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<std::string> realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return std::nullopt;
    return std::string(resolved);
}

// Whether `real` is `root` or lies below it with no segment starting with '.'.
bool visibleBelow(const std::string& root, const std::string& real)
{
    if (real.size() <= root.size() || real.compare(0, root.size(), root) != 0)
        return false;
    std::size_t at = root == "/" ? 0 : root.size();
    if (real[at] != '/')
        return false;
    while (at != std::string::npos) {
        if (at + 1 < real.size() && real[at + 1] == '.')
            return false;
        at = real.find('/', at + 1);
    }
    return true;
}

// openat2 with RESOLVE_BENEATH resolves every link in the kernel, atomically,
// refusing any step out of the folder; O_NONBLOCK so that a pipe never stalls the open.
int openBeneath(int folder, const std::string& relative)
{
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::openat(folder, relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

} // namespace

std::optional<std::string> readSiteFile(const std::filesystem::path& folder, const std::string& relative,
                                        std::size_t largest)
{
    if (relative.empty() || relative.front() == '/')
        return std::nullopt;
    const auto root = realPath(folder.string());
    if (!root)
        return std::nullopt;
    const Descriptor dir(::open(root->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return std::nullopt;
    const Descriptor file(openBeneath(dir.get(), relative));
    if (file.get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > largest)
        return std::nullopt;
    // Where the links led: still inside (the only check where openat2 is
    // missing), and never to a hidden file or folder.
    const auto real = realPath("/proc/self/fd/" + std::to_string(file.get()));
    if (!real || !visibleBelow(*root, *real))
        return std::nullopt;

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break; // shortened meanwhile: serve what is there
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace tintwell
