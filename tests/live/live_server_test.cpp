/*
 * Drives a real LiveServer over loopback with hand-written requests, checking what it serves, what
 * it refuses and how it bounds slow or numerous clients. The fixture starts a server on a folder
 * and cuts the token out of the page's address; filled() then puts token and port into request
 * templates. The table suites derive from that fixture, so each row runs against a server of its
 * own. Event streams have no end to wait for, so those tests open them with openEvents() and read
 * up to a marker with events().
 */
#include "live/live_server.h"

#include "http_client.h"
#include "test_site.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::LoopbackClient;

// Short times, so that each limit shows within a second or two.
LiveServerLimits shortLimits()
{
    // Whatever is not set here keeps its default.
    LiveServerLimits limits;
    limits.idleTimeout = 2s;
    limits.requestDeadline = 1500ms;
    limits.heartbeat = 300ms;
    return limits;
}

class LiveServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<LiveServer>(shortLimits());
        server->serve(std::make_shared<test::FolderSite>(folder.site(), "index.html"));
        const auto error = server->start();
        // start() returns an error or nothing, so an empty result is success. A fatal failure in
        // SetUp() keeps the test body from running with no port or token.
        ASSERT_FALSE(error) << *error;
        port = server->port();
        const std::string address = server->pageAddress();
        const std::string prefix = "http://127.0.0.1:" + std::to_string(port) + "/";
        ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
        token = address.substr(prefix.size(), address.find('/', prefix.size()) - prefix.size());
    }

    // {T} is the token, {P} the port.
    std::string filled(std::string text) const
    {
        // Each search starts again from the front. This ends because the token is hexadecimal and
        // so never brings in a new "{T}".
        for (std::size_t at; (at = text.find("{T}")) != std::string::npos;)
            text.replace(at, 3, token);
        for (std::size_t at; (at = text.find("{P}")) != std::string::npos;)
            text.replace(at, 3, std::to_string(port));
        return text;
    }

    Answer get(const std::string& path, const std::string& headers = "")
    {
        // The headers argument is put in as it is, so each header in it must end with "\r\n".
        // Asking for a close lets answer() finish early even when the body has no stated length.
        return test::request(port, filled("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:{P}\r\n" + headers +
                                          "Connection: close\r\n\r\n"));
    }

    // Declared before the server: members are destroyed in reverse order, so the server goes
    // before the folder it serves.
    test::SiteFolder folder;
    std::unique_ptr<LiveServer> server;
    std::uint16_t port = 0;
    std::string token;
};

TEST_F(LiveServerTest, TheTokenIsLongAndNewAtEachStart)
{
    // A hexadecimal digit carries 4 bits, so 128 bits need at least 32 digits.
    EXPECT_GE(token.size() * 4, 128u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    server->stop();
    EXPECT_EQ(server->pageAddress(), "");
    ASSERT_FALSE(server->start());
    // The new address must not contain the old token anywhere, so an address from before the stop
    // does not open the restarted server.
    EXPECT_EQ(server->pageAddress().find(token), std::string::npos);
}

TEST_F(LiveServerTest, ThePageComesWithTheLiveScriptAndEveryAnswersHeaders)
{
    const Answer page = get("/{T}/index.html");
    ASSERT_EQ(page.status, 200) << page.head;
    EXPECT_NE(page.body.find(filled("<title>Page</title><script src=\"/{T}/.tintwell/live.js\"></script></head>")),
              std::string::npos)
        << page.body;
    EXPECT_NE(page.head.find("Content-Type: text/html\r\n"), std::string::npos) << page.head;
    const Answer refused = get("/{T}/.env");
    // A page and a refusal are both checked, because these headers must not depend on the outcome
    // of the request.
    for (const Answer* answer : {&page, &refused}) {
        EXPECT_NE(answer->head.find("Cache-Control: no-store\r\n"), std::string::npos) << answer->head;
        EXPECT_NE(answer->head.find("Cross-Origin-Resource-Policy: same-origin\r\n"), std::string::npos);
        EXPECT_NE(answer->head.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
    }

    const Answer script = get("/{T}/.tintwell/live.js");
    ASSERT_EQ(script.status, 200);
    EXPECT_NE(script.head.find("Content-Type: application/javascript\r\n"), std::string::npos);
    EXPECT_NE(script.body.find("new EventSource"), std::string::npos);
}

struct ServedRow {
    const char* name;
    const char* path;
    const char* type;
    const char* body; // a part of what is served
    friend void PrintTo(const ServedRow& row, std::ostream* out) { *out << row.name; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time, beside the one from LiveServerTest.
class ServedFileTest : public LiveServerTest, public ::testing::WithParamInterface<ServedRow> {};

TEST_P(ServedFileTest, IsServed)
{
    const Answer answer = get(GetParam().path);
    // Prints the path as written in the row, with "{T}" still in it, so the token does not appear
    // in this line of output.
    std::printf("[served] GET %s -> %d\n", GetParam().path, answer.status);
    ASSERT_EQ(answer.status, 200) << answer.head;
    EXPECT_NE(answer.head.find(std::string("Content-Type: ") + GetParam().type + "\r\n"), std::string::npos)
        << answer.head;
    EXPECT_NE(answer.body.find(GetParam().body), std::string::npos) << answer.body;
}

// In percentDecodedOnce, "%2541" becomes "%41", and that is the name looked up; decoding again
// would ask for "A.txt" instead. In queryIgnored, what follows the "?" plays no part in finding
// the file.
INSTANTIATE_TEST_SUITE_P(
    Rows, ServedFileTest,
    ::testing::Values(ServedRow{"sheetColoured", "/{T}/style.css", "text/css", "red }/* coloured */"},
                      ServedRow{"otherPageGetsScript", "/{T}/docs/a.html", "text/html", "live.js\"></script><p>A"},
                      ServedRow{"linkInside", "/{T}/in-link.css", "text/css", "red"},
                      ServedRow{"encodedName", "/{T}/a%20b.html", "text/html", "spaced"},
                      ServedRow{"percentDecodedOnce", "/{T}/%2541.txt", "text/plain", "percent sign"},
                      ServedRow{"queryIgnored", "/{T}/style.css?v=2", "text/css", "red"}),
    [](const auto& row) { return std::string(row.param.name); });

// Each refusal, as the server answers it; nothing of the secrets ever comes.
struct RefusalRow {
    const char* name;
    const char* request;
    int status; // 0: closed at once, nothing said
    friend void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }
};

class RefusalTest : public LiveServerTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(RefusalTest, IsRefused)
{
    const std::string bytes = filled(GetParam().request);
    const Answer answer = test::request(port, bytes);
    std::printf("[refusal] %s -> %d%s\n", GetParam().name, answer.status, answer.closed ? " (closed)" : "");
    EXPECT_EQ(answer.status, GetParam().status) << answer.head;
    // A status of 0 also results when the wait runs out with no answer. Asking for the close and
    // an empty body tells a dropped connection from a server that merely stays silent.
    if (GetParam().status == 0) {
        EXPECT_TRUE(answer.closed && answer.body.empty());
    }
    EXPECT_EQ(answer.body.find("SECRET"), std::string::npos);
    // Many rows send the token themselves, so a refusal that echoed the requested path would fail
    // here.
    EXPECT_EQ(answer.body.find(token), std::string::npos) << "a refusal says nothing";
}

// Ends the request's head, blank line included. Extra headers in a row must therefore stand before
// HOST, and a body after it, as in the post row.
#define HOST "Host: 127.0.0.1:{P}\r\nConnection: close\r\n\r\n"
// The status follows the kind of refusal: 421 for the Host, 403 for the Origin, 405 for the
// method, 400 for a line that is not a proper request. Every path refusal is 404, so a hidden file
// looks the same as a missing one. In originOfOtherHostName, localhost is a name the server
// accepts as Host, but the Origin must match the host this request names, 127.0.0.1. In
// doubleEncodedDotDot, "%252e" decodes once to the plain text "%2e", which is not a dot.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusalTest,
    ::testing::Values(
        RefusalRow{"noToken", "GET /index.html HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"root", "GET / HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"wrongToken", "GET /0000000000000000000000000000000000000000000000000000000000000000/index.html HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"tokenOnly", "GET /{T} HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"tokenFolder", "GET /{T}/ HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"tokenPrefix", "GET /{T}x/index.html HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"otherHost", "GET /{T}/index.html HTTP/1.1\r\nHost: evil.example:{P}\r\nConnection: close\r\n\r\n", 421},
        RefusalRow{"hostWithoutPort", "GET /{T}/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 421},
        RefusalRow{"hostOtherPort", "GET /{T}/index.html HTTP/1.1\r\nHost: localhost:1\r\nConnection: close\r\n\r\n", 421},
        RefusalRow{"noHostHttp10", "GET /{T}/index.html HTTP/1.0\r\n\r\n", 421},
        RefusalRow{"twoHosts", "GET /{T}/index.html HTTP/1.1\r\nHost: 127.0.0.1:{P}\r\nHost: evil.example\r\nConnection: close\r\n\r\n", 421},
        RefusalRow{"badOrigin", "GET /{T}/.tintwell/events HTTP/1.1\r\nOrigin: http://evil.example\r\n" HOST, 403},
        RefusalRow{"originOfOtherHostName", "GET /{T}/.tintwell/events HTTP/1.1\r\nOrigin: http://localhost:{P}\r\n" HOST, 403},
        RefusalRow{"nullOrigin", "GET /{T}/.tintwell/events HTTP/1.1\r\nOrigin: null\r\n" HOST, 403},
        RefusalRow{"dotDot", "GET /{T}/../secret.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"encodedDotDot", "GET /{T}/%2e%2e/secret.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"doubleEncodedDotDot", "GET /{T}/%252e%252e/secret.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"encodedSlash", "GET /{T}/docs%2f..%2f..%2fsecret.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"backslash", "GET /{T}/..\\secret.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"encodedBackslash", "GET /{T}/..%5csecret.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"nul", "GET /{T}/index.html%00.css HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"absoluteUrl", "GET http://127.0.0.1:{P}/{T}/index.html HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"absolutePath", "GET /{T}//etc/passwd HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"linkOut", "GET /{T}/out-link HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"absoluteLinkOut", "GET /{T}/absolute-out-link HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"linkToHidden", "GET /{T}/hidden-link HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"linkUpThenOut", "GET /{T}/docs/up/../secret.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"linkUpInside", "GET /{T}/docs/up/.env HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"gitConfig", "GET /{T}/.git/config HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"env", "GET /{T}/.env HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"hiddenFolder", "GET /{T}/docs/.hidden/x.txt HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"folder", "GET /{T}/docs HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"folderSlash", "GET /{T}/docs/ HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"missing", "GET /{T}/nothing.html HTTP/1.1\r\n" HOST, 404},
        RefusalRow{"post", "POST /{T}/index.html HTTP/1.1\r\nContent-Length: 3\r\n" HOST "abc", 405},
        RefusalRow{"put", "PUT /{T}/index.html HTTP/1.1\r\nContent-Length: 3\r\n" HOST "abc", 405},
        RefusalRow{"delete", "DELETE /{T}/index.html HTTP/1.1\r\n" HOST, 405},
        RefusalRow{"options", "OPTIONS /{T}/index.html HTTP/1.1\r\n" HOST, 405},
        RefusalRow{"trace", "TRACE /{T}/index.html HTTP/1.1\r\n" HOST, 405},
        // libmicrohttpd closes a request line with no space in it at once, with no answer.
        RefusalRow{"binaryNoSpace", "\x16\x03\x01\x02\x31\x01\x7f\xfc\x03\x03\r\n\r\n", 0},
        RefusalRow{"binaryWithSpace", "\x16\x03\x01 \x02\x31\x01\x7f\xfc\x03\x03\r\n\r\n", 400},
        RefusalRow{"words", "hello there\r\n\r\n", 400},
        RefusalRow{"noVersion", "GET /{T}/index.html\r\n" HOST, 400}),
    [](const auto& row) { return std::string(row.param.name); });
#undef HOST

// lineBytes is the filler added to the request line; headerBytes is the least size of the filler
// headers, which are added whole and so overshoot it a little.
struct SizeRow {
    const char* name;
    std::size_t lineBytes;
    std::size_t headerBytes;
    int status;
    friend void PrintTo(const SizeRow& row, std::ostream* out) { *out << row.name; }
};

class SizeLimitTest : public LiveServerTest, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(SizeLimitTest, IsAnswered)
{
    // The filler goes into the query, so the path still names the page and a line within the limit
    // gets 200, not 404.
    const std::string path = filled("/{T}/index.html?") + std::string(GetParam().lineBytes, 'a');
    std::string headers;
    // A header with a one-digit number is 12 + 500 + 2 = 514 bytes, and one with two digits 515.
    // For 15000 the loop stops after 30 headers, at 15440 bytes, still below 16 KiB (16384).
    for (std::size_t n = 0; headers.size() < GetParam().headerBytes; ++n)
        headers += "X-Filler-" + std::to_string(n) + ": " + std::string(500, 'b') + "\r\n";
    const Answer answer = test::request(port, filled("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:{P}\r\n") +
                                                  headers + "Connection: close\r\n\r\n");
    std::printf("[size] %s -> %d%s\n", GetParam().name, answer.status, answer.closed ? " (closed)" : "");
    EXPECT_EQ(answer.status, GetParam().status) << answer.head;
}

// The rows stand on both sides of each limit: 7000 and 8300 around 8 KiB (8192), 15000 and 17000
// around 16 KiB. The 70000 rows show that the answer stays the same far beyond it. The status also
// tells which part was too long, 414 for the line and 431 for the headers.
INSTANTIATE_TEST_SUITE_P(Rows, SizeLimitTest,
                         ::testing::Values(SizeRow{"longLineTaken", 7000, 0, 200},
                                           SizeRow{"lineOver8KiB", 8300, 0, 414},
                                           SizeRow{"lineOver64KiB", 70000, 0, 414},
                                           SizeRow{"headersTaken", 0, 15000, 200},
                                           SizeRow{"headersOver16KiB", 0, 17000, 431},
                                           SizeRow{"headersOver64KiB", 0, 70000, 431}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(LiveServerTest, HeadAnswersWithoutABody)
{
    // The Host here is localhost, so this also shows that the server takes that name beside
    // 127.0.0.1. If the head states a length, answer() waits for bytes that never come, and the
    // requested close is what ends that wait.
    const Answer answer =
        test::request(port, filled("HEAD /{T}/index.html HTTP/1.1\r\nHost: localhost:{P}\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "");
}

TEST_F(LiveServerTest, TheSamplePageHasNoFile)
{
    server->serve(std::make_shared<test::MemorySite>());
    // Serving another site keeps the port and the token; only the page's part of the address
    // changes. The space in the name has to come out as "%20".
    EXPECT_EQ(server->pageAddress(), filled("http://127.0.0.1:{P}/{T}/sample%20page.html"));
    const Answer answer = get("/{T}/sample%20page.html");
    ASSERT_EQ(answer.status, 200);
    // The sample has neither a head nor a doctype, so the script stands before everything else.
    EXPECT_NE(answer.body.find("live.js\"></script><html><body>The sample"), std::string::npos) << answer.body;
    EXPECT_EQ(get("/{T}/index.html").status, 404);
}

TEST_F(LiveServerTest, NoSiteServesNothing)
{
    server->serve(nullptr);
    EXPECT_EQ(server->pageAddress(), "");
    // The server goes on running without a site: it still answers, with 404, and does not drop the
    // connection.
    EXPECT_EQ(get("/{T}/index.html").status, 404);
}

// An event stream's text so far, through the chunks.
std::string events(LoopbackClient& client, const std::string& marker, std::chrono::milliseconds bound)
{
    // The text is raw, with any chunk sizes still between the pieces. A marker must therefore lie
    // within a single event, or it may never be found.
    return client.readUntil(marker, bound);
}

std::unique_ptr<LoopbackClient> openEvents(std::uint16_t port, const std::string& token, const std::string& origin = "")
{
    // The client is held by pointer because it can be neither copied nor moved. The stream stays
    // open as long as the caller keeps it, since the destructor closes the socket. An origin
    // passed in must be a whole header line with its "\r\n".
    auto client = std::make_unique<LoopbackClient>(port);
    client->send("GET /" + token + "/.tintwell/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                 origin + "Accept: text/event-stream\r\n\r\n");
    return client;
}

TEST_F(LiveServerTest, ATabGetsTheCurrentStateAtOnceAndEachChange)
{
    // Published before the tab connects, so the state can only reach it as the one the server has
    // kept.
    server->publish(R"({"vars":{"--tintwell-bg":"#800000"}})");
    auto tab = openEvents(port, token, filled("Origin: http://127.0.0.1:{P}\r\n"));
    // The colour comes in the data line, after the head and the retry line, so reading up to it
    // brings in all that is checked below.
    const std::string first = events(*tab, "#800000", 5s);
    EXPECT_NE(first.find("HTTP/1.1 200"), std::string::npos) << first;
    EXPECT_NE(first.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(first.find("retry: "), std::string::npos);
    EXPECT_NE(first.find(R"(data: {"vars":{"--tintwell-bg":"#800000"}})"), std::string::npos);
    server->publish(R"({"vars":{"--tintwell-bg":"#008000"}})");
    EXPECT_NE(events(*tab, "#008000", 5s).find(R"(data: {"vars":{"--tintwell-bg":"#008000"}})"), std::string::npos);
    // Quiet, it hears the heartbeat.
    EXPECT_NE(events(*tab, ":\n\n", 5s).find(":\n\n"), std::string::npos);
}

TEST_F(LiveServerTest, SixteenTabsAllGetTheLastStateOfABurst)
{
    std::vector<std::unique_ptr<LoopbackClient>> tabs;
    for (int n = 0; n < 16; ++n) {
        tabs.push_back(openEvents(port, token));
        // The retry line shows that the server has opened this stream. Without the wait, the count
        // below could run before all 16 requests were handled.
        events(*tabs.back(), "retry:", 5s);
    }
    EXPECT_EQ(server->watchers(), 16u);
    for (int step = 1; step <= 256; ++step) {
        server->publish("{\"step\":" + std::to_string(step) + "}");
        if (step % 16 == 0)
            std::this_thread::sleep_for(2ms); // a drag's pace, more or less
    }
    for (auto& tab : tabs) {
        // States in between may be left out, so only the last one is required of each tab.
        const std::string got = events(*tab, "{\"step\":256}", 5s);
        EXPECT_NE(got.find("{\"step\":256}"), std::string::npos) << got;
    }
}

TEST_F(LiveServerTest, OldTabsAreToldTheirSiteIsGone)
{
    auto tab = openEvents(port, token);
    // The stream has to be open before the site changes; otherwise the tab would count as one of
    // the new site and hear no farewell.
    events(*tab, "retry:", 5s);
    server->serve(std::make_shared<test::MemorySite>());
    EXPECT_NE(events(*tab, "event: gone", 5s).find("event: gone\n"), std::string::npos);
    // The request did not ask for a close, so the stream's end may show either as a closed
    // connection or as a watcher no longer counted.
    EXPECT_TRUE(tab->closedWithin(5s) || server->watchers() == 0u);
    // The token is still good after the change of site, and a new tab gets the usual greeting.
    auto fresh = openEvents(port, token);
    EXPECT_NE(events(*fresh, "retry:", 5s).find("retry:"), std::string::npos);
}

TEST_F(LiveServerTest, ClosedTabsStopBeingCounted)
{
    {
        // The inner block ends the client's life, and its destructor closes the socket. Nothing
        // else tells the server that the tab has gone.
        auto tab = openEvents(port, token);
        events(*tab, "retry:", 5s);
        EXPECT_EQ(server->watchers(), 1u);
    }
    // The next heartbeat's write fails; bounded wait for it.
    for (int n = 0; n < 100 && server->watchers() != 0; ++n)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server->watchers(), 0u);
}

TEST_F(LiveServerTest, ASilentClientIsClosed)
{
    LoopbackClient silent(port);
    ASSERT_TRUE(silent.connected());
    // The idle timeout is 2 s here; the other 4 s are slack for a slow machine.
    EXPECT_TRUE(silent.closedWithin(6s));
}

TEST_F(LiveServerTest, ATricklingClientIsClosed)
{
    LoopbackClient trickle(port);
    ASSERT_TRUE(trickle.connected());
    // There is no blank line at the end, so the request stays unfinished even if every byte is
    // taken.
    const std::string request = filled("GET /{T}/index.html HTTP/1.1\r\nHost: 127.0.0.1:{P}\r\nX-Slow: ") +
                                std::string(100, 'x');
    bool closed = false;
    // A byte every 200 ms: never silent for the 2 s timeout, and 20 s in all if never closed.
    for (std::size_t n = 0; n < request.size() && !closed; ++n) {
        // closedWithin() is also the pause between bytes: it waits the full 200 ms unless the
        // close comes first. A failed send counts as closed too.
        closed = !trickle.send(request.substr(n, 1)) || trickle.closedWithin(200ms);
    }
    EXPECT_TRUE(closed);
}

TEST_F(LiveServerTest, TheCallerIsNeverHeldUpByConnectionsBeyondTheLimit)
{
    // Keeping the clients here keeps their sockets open, so that they go on taking up connections
    // during the publishing.
    std::vector<std::unique_ptr<LoopbackClient>> held;
    for (int n = 0; n < 200; ++n)
        held.push_back(std::make_unique<LoopbackClient>(port));
    // Half of the clients send the start of a request and half stay silent. Results are ignored,
    // since connections beyond the limit may be closed already.
    for (int n = 0; n < 100; ++n)
        held[static_cast<std::size_t>(n)]->send(filled("GET /{T}/index.html HTTP/1.1\r\n")); // unfinished heads
    // Runs on another thread so that the wait below can put a time on it: 1000 publishes and one
    // read of the address must be done within 5 s.
    auto caller = std::async(std::launch::async, [&] {
        for (int n = 0; n < 1000; ++n)
            server->publish("{\"n\":" + std::to_string(n) + "}");
        return server->pageAddress();
    });
    ASSERT_EQ(caller.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(caller.get().empty());
    // Beyond the limit, connections are closed at once.
    int closed = 0;
    // At most 10 ms for each client, so about 2 s for all 200.
    for (auto& client : held)
        closed += client->closedWithin(10ms) ? 1 : 0;
    // With 64 connections allowed, at least 200 - 64 = 136 must have been closed. There may be
    // more, as the short limits also end silent and unfinished ones in the meantime.
    EXPECT_GE(closed, 200 - 64);
    held.clear();
    // Once they are gone, a tab is served again (the server notices each close shortly after).
    int status = 0;
    // Up to 50 tries with 100 ms between them, so about 5 s of pauses before this gives up.
    for (int n = 0; n < 50 && status != 200; ++n) {
        status = get("/{T}/index.html").status;
        if (status != 200)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(status, 200);
}

TEST(LiveServerTimeout, ASilentClientIsClosedAfterTenSeconds)
{
    test::SiteFolder folder;
    LiveServer server;
    server.serve(std::make_shared<test::FolderSite>(folder.site(), "index.html"));
    ASSERT_FALSE(server.start());
    LoopbackClient silent(server.port());
    ASSERT_TRUE(silent.connected());
    // This server has the default limits. The two waits follow one another, so the close must come
    // later than 8 s and no later than about 14 s after connecting.
    EXPECT_FALSE(silent.closedWithin(8s)) << "closed before its time";
    EXPECT_TRUE(silent.closedWithin(6s));
}

TEST(LiveServerStart, PublishAndServeBeforeStartAreKept)
{
    test::SiteFolder folder;
    LiveServer server(shortLimits());
    // The port is 0 until start() has run, so no address can be built from it earlier.
    EXPECT_EQ(server.port(), 0);
    server.serve(std::make_shared<test::FolderSite>(folder.site(), "docs/a.html"));
    server.publish("{\"early\":1}");
    ASSERT_FALSE(server.start());
    EXPECT_NE(server.pageAddress().find("/docs/a.html"), std::string::npos);
    const std::string token = server.pageAddress().substr(server.pageAddress().find('/', 8) + 1, 64);
    auto tab = openEvents(server.port(), token);
    EXPECT_NE(events(*tab, "early", 5s).find("data: {\"early\":1}"), std::string::npos);
    // A value here is the error. The refused second start must leave the running server alone: the
    // tab opened before it is closed only by the stop() below.
    EXPECT_TRUE(server.start().has_value()) << "a second start says it already runs";
    server.stop();
    EXPECT_TRUE(tab->closedWithin(5s));
}

} // namespace
} // namespace tintwell
