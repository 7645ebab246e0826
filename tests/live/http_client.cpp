/*
 * Speaks just enough HTTP over a loopback socket to read whatever a server sends back, however
 * odd. All reading goes through fill(), which appends to one shared buffer; answer() takes its
 * part from the front and can leave later bytes for the next call. Each public read turns its
 * bound into a single deadline, so a server that trickles bytes cannot stretch the wait. Network
 * failures show as false, a partial text or a status of 0.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tintwell::test {

using Clock = std::chrono::steady_clock;

LoopbackClient::LoopbackClient(std::uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // connected() tests for this value, and it keeps the destructor from closing the
        // descriptor a second time.
        fd_ = -1;
    }
}

LoopbackClient::~LoopbackClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LoopbackClient::send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; a SIGPIPE would end
        // the whole test process. A call may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool LoopbackClient::fill(Clock::time_point deadline)
{
    if (closed_ || fd_ < 0)
        return false;
    // Rounds down to whole milliseconds, so less than one left counts as time out. A negative
    // value must not reach poll(), which would then wait without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return false;
    pollfd watch{fd_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left));
    if (ready <= 0)
        return false;
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    // 0 is an orderly close and a negative value an error such as a reset. Both set closed_, which
    // a time out leaves alone; closedWithin() tells the two apart by it.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string LoopbackClient::readUntil(const std::string& marker, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (buffer_.find(marker) == std::string::npos && fill(deadline)) {
    }
    std::string got;
    got.swap(buffer_);
    return got;
}

bool LoopbackClient::closedWithin(std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (fill(deadline))
        buffer_.clear();
    return closed_;
}

namespace {

std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

Answer LoopbackClient::answer(std::chrono::milliseconds bound)
{
    Answer got;
    const auto deadline = Clock::now() + bound;
    while (buffer_.find("\r\n\r\n") == std::string::npos && fill(deadline)) {
    }
    const std::size_t headEnd = buffer_.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        got.closed = closed_;
        got.body = buffer_;
        return got;
    }
    // The + 2 keeps the line end of the last header, so a search for "Name: value\r\n" works on
    // that one too. The erase takes the blank line as well.
    got.head = buffer_.substr(0, headEnd + 2);
    buffer_.erase(0, headEnd + 4);
    // In "HTTP/1.1 200" the version and the space fill offsets 0 to 8, so the three digits start
    // at 9.
    if (got.head.rfind("HTTP/1.", 0) == 0 && got.head.size() > 12)
        got.status = std::atoi(got.head.substr(9, 3).c_str());
    const std::string head = lowered(got.head);
    const std::size_t length = head.find("\r\ncontent-length:");
    if (length != std::string::npos) {
        // 17 is the length of "\r\ncontent-length:"; strtoul skips the space after it.
        const std::size_t size = std::strtoul(head.c_str() + length + 17, nullptr, 10);
        while (buffer_.size() < size && fill(deadline)) {
        }
        got.body = buffer_.substr(0, size);
        buffer_.erase(0, got.body.size());
    } else if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
        while (true) {
            std::size_t line;
            while ((line = buffer_.find("\r\n")) == std::string::npos && fill(deadline)) {
            }
            if (line == std::string::npos)
                break;
            // For "5\r\nhello\r\n", line is 1 and size is 5: the chunk is whole at 1 + 2 + 5 + 2 =
            // 10 bytes, and its data starts at 3.
            const std::size_t size = std::strtoul(buffer_.c_str(), nullptr, 16);
            while (buffer_.size() < line + 2 + size + 2 && fill(deadline)) {
            }
            if (buffer_.size() < line + 2 + size + 2)
                break;
            got.body += buffer_.substr(line + 2, size);
            buffer_.erase(0, line + 2 + size + 2);
            if (size == 0)
                break;
        }
    } else {
        // With neither length nor chunks, only the close marks the end of the body.
        while (fill(deadline)) {
        }
        got.body.swap(buffer_);
    }
    got.closed = closed_;
    return got;
}

Answer request(std::uint16_t port, const std::string& bytes)
{
    LoopbackClient client(port);
    if (!client.connected())
        return {};
    // The result is ignored because a server may refuse and close before it has taken every byte,
    // and its answer is still wanted.
    client.send(bytes);
    return client.answer();
}

} // namespace tintwell::test
