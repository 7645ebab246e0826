#include "live/event_channel.h"

#include <utility>

namespace tintwell {

std::string eventMessage(std::string_view data)
{
    std::string message;
    message.reserve(data.size() + 16);
    std::size_t start = 0;
    while (true) {
        std::size_t end = data.find_first_of("\r\n", start);
        message += "data: ";
        message.append(data.substr(start, end == std::string_view::npos ? end : end - start));
        message += '\n';
        if (end == std::string_view::npos)
            break;
        if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    message += '\n';
    return message;
}

void EventChannel::publish(std::string json)
{
    {
        const std::lock_guard lock(mutex_);
        state_ = std::move(json);
        ++version_;
    }
    changed_.notify_all();
}

void EventChannel::nextGeneration()
{
    {
        const std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

void EventChannel::close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void EventChannel::open()
{
    const std::lock_guard lock(mutex_);
    closed_ = false;
}

std::uint64_t EventChannel::generation() const
{
    const std::lock_guard lock(mutex_);
    return generation_;
}

EventChannel::Sender::Sender(EventChannel& channel)
    : channel_(channel), generation_(channel.generation()), lastUpdate_(Clock::now() - frame),
      lastWrite_(Clock::now())
{
}

std::string EventChannel::Sender::next()
{
    if (over_)
        return {};
    std::unique_lock lock(channel_.mutex_);
    std::string bytes;
    if (!greeted_) {
        // A tab that reconnects after a lost stream tries again soon.
        greeted_ = true;
        bytes = "retry: 500\n\n";
    }
    while (true) {
        const auto now = Clock::now();
        if (channel_.closed_) {
            over_ = true;
            return bytes;
        }
        if (channel_.generation_ != generation_) {
            over_ = true;
            return bytes + "event: gone\ndata: gone\n\n";
        }
        if (channel_.version_ != sentVersion_) {
            // The first change after a quiet frame goes at once; in a burst
            // the latest state goes once the frame is over, so the last is
            // always delivered.
            const auto due = lastUpdate_ + frame;
            if (now >= due) {
                sentVersion_ = channel_.version_;
                lastUpdate_ = lastWrite_ = now;
                return bytes + eventMessage(channel_.state_);
            }
            if (!bytes.empty())
                return bytes;
            channel_.changed_.wait_until(lock, due);
            continue;
        }
        if (!bytes.empty()) {
            lastWrite_ = now;
            return bytes;
        }
        // A comment now and then, so that a tab gone away is noticed by the failed write.
        const auto beat = lastWrite_ + channel_.heartbeat_;
        if (now >= beat) {
            lastWrite_ = now;
            return ":\n\n";
        }
        channel_.changed_.wait_until(lock, beat);
    }
}

} // namespace tintwell
