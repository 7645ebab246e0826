#pragma once

#include "live/live_site.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tintwell {

// How long the server waits for a client, and how many it takes; the tests
// shorten the times.
struct LiveServerLimits {
    // A connection with nothing received or sent for this long is closed.
    std::chrono::seconds idleTimeout{10};
    // A request whose line and headers have not all come by then is closed,
    // however steadily it trickles in.
    std::chrono::milliseconds requestDeadline{10000};
    // A comment on each event stream this often, so that a closed tab is seen.
    std::chrono::milliseconds heartbeat{5000};
    // Connections at once, tabs and their files; one beyond is closed at once.
    unsigned connections = 64;
};

// Serves the site on 127.0.0.1 to the desktop's browser, and pushes every
// published colour state to each tab that has the page open. start(), stop()
// and the destructor are called from one thread; the rest from any.
class LiveServer {
public:
    explicit LiveServer(LiveServerLimits limits = {});
    ~LiveServer(); // stops
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Listens on 127.0.0.1, on a port the system picks, behind a new random
    // token of 256 bits. nullopt once listening, else why not, in English.
    std::optional<std::string> start();
    // Closes every connection and stops listening; waits for the server's threads.
    void stop();

    // The port listened on, 0 when stopped.
    std::uint16_t port() const;
    // http://127.0.0.1:PORT/TOKEN/NAME, NAME the site's page percent-encoded;
    // empty when stopped or no site is served.
    std::string pageAddress() const;

    // Serves another site (nullptr: none). The tabs of the one before are
    // told it is gone. A request in flight keeps the site it began with.
    void serve(std::shared_ptr<const LiveSite> site);

    // The state every tab gets, now and on connecting: a JSON text, sent as
    // given. Only stores it and wakes the senders; never waits on a client.
    void publish(std::string json);

    // Event streams open now: one for each browser that has the page open
    // (its tabs share one through a shared worker), or one for each tab of a
    // browser without shared workers.
    std::size_t watchers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tintwell
