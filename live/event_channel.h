#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace tintwell {

// The latest colour state and the site's generation, shared by the caller,
// who only stores and wakes, and every tab's sender, who waits.
class EventChannel {
public:
    using Clock = std::chrono::steady_clock;

    // The shortest time between two updates to one tab: a frame.
    static constexpr std::chrono::milliseconds frame{16};

    explicit EventChannel(std::chrono::milliseconds heartbeat) : heartbeat_(heartbeat) {}

    void publish(std::string json);
    // A new site: every tab of the older ones is told it is gone.
    void nextGeneration();
    // Server stopping: every sender ends its stream; open() takes them again.
    void close();
    void open();
    std::uint64_t generation() const;

    // One tab's view of the channel: what it has sent, and when.
    class Sender {
    public:
        explicit Sender(EventChannel& channel);
        // The next bytes of the stream, waiting as long as there is nothing
        // to send; empty once the stream is over.
        std::string next();

    private:
        EventChannel& channel_;
        std::uint64_t generation_;
        std::uint64_t sentVersion_ = 0;
        Clock::time_point lastUpdate_;
        Clock::time_point lastWrite_;
        bool greeted_ = false;
        bool over_ = false;
    };

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string state_;
    std::uint64_t version_ = 0;
    std::uint64_t generation_ = 0;
    bool closed_ = false;
    std::chrono::milliseconds heartbeat_;
};

// One message of the stream, the text on as many data lines as it has lines.
std::string eventMessage(std::string_view data);

} // namespace tintwell
