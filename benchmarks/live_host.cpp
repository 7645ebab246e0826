// The live view's benchmark host: serves a folder, prints the page's
// address, and takes one command a line on standard input, printing the
// moment (CLOCK_REALTIME, microseconds) just before each state is handed on:
//   publish JSON           one state
//   burst N US JSON...     N states US microseconds apart, from the given
//                          states in turn; the last one's moment is printed
//   rss                    this process's VmRSS in KiB
// Modes: "live" serves through LiveServer (started by the "start" command,
// so that the memory without it can be read first); "floor" is the least an
// event stream takes: one thread, plain sockets, each state written to every
// stream at once, and the page with a script of five lines inline.
#include "live/live_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

long long realtimeMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Widened before multiplying, so that the product does not depend on the width of time_t. 5 s
    // and 1,500,999 ns give 5,001,500.
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long rssKiB()
{
    // std::stol skips the padding after the key and stops at the unit; -1 means that no such line
    // was found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

std::string fileText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A plain folder as a LiveSite: both hooks return nullopt, so it offers no transformed text and no
// virtual files.
class FolderSite : public tintwell::LiveSite {
public:
    FolderSite(std::string folder, std::string page) : folder_(std::move(folder)), page_(std::move(page)) {}
    std::filesystem::path folder() const override { return folder_; }
    std::string pageName() const override { return page_; }
    std::optional<std::string> transform(std::string_view, std::string_view) const override { return std::nullopt; }
    std::optional<std::string> virtualFile(std::string_view) const override { return std::nullopt; }

private:
    std::string folder_;
    std::string page_;
};

// The floor: an HTTP server as small as an event stream allows.
class FloorServer {
public:
    // Listens and learns its port before the thread starts, so address() is valid as soon as the
    // constructor returns.
    FloorServer(std::string folder, std::string page) : folder_(std::move(folder)), page_(std::move(page))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port stays zero, which lets the kernel pick a free one; getsockname reads it back
        // below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0)
            throw std::runtime_error("the floor could not listen");
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FloorServer()
    {
        // Set before the shutdown wakes the blocked accept, so that the loop sees it and ends. The
        // join comes before the closes because the thread still uses the listener and may add
        // streams.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        for (int stream : streams_)
            ::close(stream);
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + page_; }
    void publish(const std::string& json)
    {
        // The blank line ends an event. The JSON has to be a single line, which holds here because
        // commands are read a line at a time.
        const std::string message = "data: " + json + "\n\n";
        const std::lock_guard lock(mutex_);
        // MSG_NOSIGNAL keeps a stream whose reader has gone from ending the process with SIGPIPE.
        // Streams stay listed until the destructor closes them.
        for (int stream : streams_)
            (void)!::send(stream, message.data(), message.size(), MSG_NOSIGNAL);
    }

private:
    void serve()
    {
        // Connections are handled one after another: each request is read and answered before the
        // next is accepted.
        while (!stop_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // Without this, a small event could be held back until earlier data is acknowledged,
            // which would add to the delay being measured.
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::string request;
            char chunk[4096];
            // The request head may arrive in pieces, so reading goes on to its blank line, or
            // until the client closes or fails.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                request.append(chunk, static_cast<std::size_t>(n));
            }
            // For "GET /events HTTP/1.1" start is 4 and the next space is at 11, which gives the 7
            // characters "/events". With nothing received, npos + 1 wraps to 0, the path is empty
            // and the answer is a 404.
            const std::size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            if (path == "/events") {
                const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                         "Cache-Control: no-store\r\n\r\n";
                (void)!::send(client, head.data(), head.size(), MSG_NOSIGNAL);
                // Listed only after the header is sent, so that publish cannot put an event ahead
                // of it. The socket stays open and now belongs to streams_.
                const std::lock_guard lock(mutex_);
                streams_.push_back(client);
                continue;
            }
            std::string body, type = "text/html";
            if (path == "/" + page_) {
                // Read afresh for each request, so a reload picks up changes on disk.
                body = fileText(folder_ + "/" + page_);
                const std::string script =
                    "<script>new EventSource('/events').onmessage = e => { const s = JSON.parse(e.data);"
                    " for (const n in s.vars) document.documentElement.style.setProperty(n, s.vars[n]);"
                    " for (const n in s.attrs) document.body.setAttribute(n, s.attrs[n]); };</script>";
                // Goes just before the closing head tag, or at the very front if there is none. It
                // is inserted before the answer is built, so Content-Length counts it.
                const std::size_t head = body.find("</head>");
                body.insert(head == std::string::npos ? 0 : head, script);
            }
            const std::string answer = (body.empty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                                       std::string("Content-Type: ") + type + "\r\nCache-Control: no-store\r\n" +
                                       "Content-Length: " + std::to_string(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body;
            (void)!::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    std::string folder_, page_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    // Guards streams_, which the serving thread extends while publish walks it on the caller's
    // thread.
    std::mutex mutex_;
    std::vector<int> streams_;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::string(argv[1]) != "live" && std::string(argv[1]) != "floor")) {
        std::cerr << "usage: live_host live|floor FOLDER PAGE\n";
        return 2;
    }
    const bool live = std::string(argv[1]) == "live";
    std::unique_ptr<tintwell::LiveServer> server;
    std::unique_ptr<FloorServer> floor;
    // The floor serves at once, while "live" builds nothing until the "start" command.
    if (!live) {
        floor = std::make_unique<FloorServer>(argv[2], argv[3]);
        std::cout << floor->address() << std::endl;
    }
    auto publish = [&](const std::string& json) {
        // Taken before the hand-over, so the time the server spends sending counts towards the
        // delay. With no server running, the moment is still returned.
        const long long moment = realtimeMicroseconds();
        if (server)
            server->publish(json);
        else if (floor)
            floor->publish(json);
        return moment;
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        // A second "start", or one in floor mode, matches no branch and is answered with "?".
        if (command == "start" && live && !server) {
            server = std::make_unique<tintwell::LiveServer>();
            server->serve(std::make_shared<FolderSite>(argv[2], argv[3]));
            if (const auto error = server->start()) {
                std::cerr << *error << '\n';
                return 1;
            }
            std::cout << server->pageAddress() << std::endl;
        } else if (command == "publish") {
            // Drops "publish " by its 8 characters, so the JSON may contain spaces. The states of
            // a burst may not, as they are split at white space.
            std::cout << publish(line.substr(8)) << std::endl;
        } else if (command == "burst") {
            int steps = 0, gapUs = 0;
            words >> steps >> gapUs;
            std::vector<std::string> states;
            for (std::string state; words >> state;)
                states.push_back(state);
            long long last = 0;
            // "burst 5 1000 A B" sends A, B, A, B, A. With no states or no steps nothing is sent
            // and 0 is printed.
            for (int n = 0; n < steps && !states.empty(); ++n) {
                last = publish(states[static_cast<std::size_t>(n) % states.size()]);
                // The pause follows each publish, so states are at least this far apart, plus the
                // time publishing takes.
                std::this_thread::sleep_for(std::chrono::microseconds(gapUs));
            }
            // std::endl flushes, so a program reading through a pipe gets the reply at once.
            std::cout << last << std::endl;
        } else if (command == "rss") {
            std::cout << rssKiB() << std::endl;
        } else {
            std::cout << "?" << std::endl;
        }
    }
    return 0;
}
