#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tintwell::test {

// What came back to one request, read with a bound on the wait.
struct Answer {
    int status = 0; // 0 when nothing that looks like HTTP came back
    std::string head;
    std::string body;
    bool closed = false; // the server closed the connection after it
};

// A plain TCP client of 127.0.0.1, for requests no HTTP library would send.
class LoopbackClient {
public:
    explicit LoopbackClient(std::uint16_t port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // false once the server has closed or reset the connection.
    bool send(const std::string& bytes);
    // One answer: its head, and its body by Content-Length, chunks or the close.
    Answer answer(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Reads until `marker` has come, the server closes, or the bound passes;
    // returns all that came since the last read.
    std::string readUntil(const std::string& marker, std::chrono::milliseconds bound);
    // Whether the server closes the connection within the bound (bytes that come first are dropped).
    bool closedWithin(std::chrono::milliseconds bound);
    // The bytes read but not yet returned.
    std::string& buffered() { return buffer_; }

private:
    // Reads what is there, waiting until the deadline; false on close or time out.
    bool fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// One request and its answer, on a connection of its own.
Answer request(std::uint16_t port, const std::string& bytes);

} // namespace tintwell::test
