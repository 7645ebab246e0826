#pragma once

#include <string>
#include <sys/types.h>

namespace tintwell::bench {

// An Xvfb of our own, so that no other client's windows or events get in
// the way. It picks a free display itself and says which through -displayfd.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when the server could not be started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace tintwell::bench
