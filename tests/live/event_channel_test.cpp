/*
 * Checks the text an event stream carries and when a blocked reader of it wakes, with no server or
 * socket involved. Most tests read through a Sender, whose next() blocks for one message: the
 * first call gives the retry line plus a state already published, later ones a newer state, a
 * heartbeat, the word that the tab is gone, or an empty string for the end. The channel's
 * constructor argument is the quiet time before a heartbeat, so 10s keeps heartbeats out of the
 * tests about other things.
 */
#include "live/event_channel.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace tintwell {
namespace {

using namespace std::chrono_literals;

TEST(EventMessage, EveryLineOfTheTextIsADataLine)
{
    EXPECT_EQ(eventMessage("{}"), "data: {}\n\n");
    // "\r\n" counts as one line break and a lone "\r" as one too, so three different endings give
    // four data lines.
    EXPECT_EQ(eventMessage("a\nb\r\nc\rd"), "data: a\ndata: b\ndata: c\ndata: d\n\n");
    EXPECT_EQ(eventMessage(""), "data: \n\n");
}

TEST(EventChannel, ATabGetsTheStateAtOnceWithItsRetry)
{
    EventChannel channel(10s);
    channel.publish("{\"n\":1}");
    EventChannel::Sender sender(channel);
    EXPECT_EQ(sender.next(), "retry: 500\n\ndata: {\"n\":1}\n\n");
}

TEST(EventChannel, ABurstEndsWithItsLastState)
{
    EventChannel channel(10s);
    EventChannel::Sender sender(channel);
    EXPECT_EQ(sender.next(), "retry: 500\n\n");
    std::thread burst([&] {
        for (int n = 1; n <= 256; ++n)
            channel.publish("{\"n\":" + std::to_string(n) + "}");
    });
    // Holds only the latest message, so the final comparison also shows that the last state came
    // whole and alone.
    std::string got;
    int messages = 0;
    // Bounded: each message is one frame at most after the one before.
    while (got.find("{\"n\":256}") == std::string::npos && messages < 300) {
        got = sender.next();
        ++messages;
    }
    burst.join();
    EXPECT_EQ(got, "data: {\"n\":256}\n\n");
    EXPECT_LT(messages, 256) << "a burst is thinned to one state a frame";
}

TEST(EventChannel, ASenderWaitsForTheNextState)
{
    EventChannel channel(10s);
    EventChannel::Sender sender(channel);
    // Takes the retry greeting, so that the next call finds nothing to send and has to block.
    sender.next();
    auto next = std::async(std::launch::async, [&] { return sender.next(); });
    EXPECT_EQ(next.wait_for(50ms), std::future_status::timeout);
    channel.publish("x");
    ASSERT_EQ(next.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(next.get(), "data: x\n\n");
}

TEST(EventChannel, ANewSiteTellsOlderTabsTheyAreGoneAndEndsThem)
{
    EventChannel channel(10s);
    EventChannel::Sender old(channel);
    old.next();
    channel.nextGeneration();
    // Made after the generation changed, so this one gets an ordinary greeting and not the
    // farewell.
    EventChannel::Sender current(channel);
    EXPECT_EQ(old.next(), "event: gone\ndata: gone\n\n");
    EXPECT_EQ(old.next(), "");
    EXPECT_EQ(current.next(), "retry: 500\n\n");
}

TEST(EventChannel, QuietStreamsGetAHeartbeat)
{
    EventChannel channel(30ms);
    EventChannel::Sender sender(channel);
    sender.next();
    EXPECT_EQ(sender.next(), ":\n\n");
}

TEST(EventChannel, ClosingEndsEveryStream)
{
    EventChannel channel(10s);
    EventChannel::Sender sender(channel);
    sender.next();
    auto next = std::async(std::launch::async, [&] { return sender.next(); });
    // This may run before or after the reader has blocked; the result must be the empty string
    // either way.
    channel.close();
    ASSERT_EQ(next.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(next.get(), "");
}

} // namespace
} // namespace tintwell
