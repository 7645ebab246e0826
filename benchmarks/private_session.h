#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tintwell::bench {

// A desktop-like session of our own, as users run Tintwell: an Xvfb that picks
// a free display itself, a session bus, and openbox managing the screen. No
// other client's windows, events or bus traffic get in the way.
class PrivateSession {
public:
    // Sockets and logs go below `dir`; `screen` is Xvfb's, WIDTHxHEIGHTxDEPTH.
    explicit PrivateSession(const std::string& dir, const std::string& screen = "1280x1024x24");
    ~PrivateSession();
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    // Empty when the session is up; else what failed.
    const std::string& error() const { return error_; }
    // ":N".
    const std::string& display() const { return display_; }
    const std::string& busAddress() const { return busAddress_; }

private:
    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    bool windowManagerRunning() const;

    std::string dir_;
    std::string display_;
    std::string busAddress_;
    std::string error_;
    std::vector<pid_t> children_; // ended in reverse order
};

} // namespace tintwell::bench
