// What the system says this process listens on, through ss(8).
#include "live/live_server.h"

#include "test_site.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace tintwell {
namespace {

// The local addresses of the TCP sockets this process listens on, v4 and v6.
std::vector<std::string> listening()
{
    std::vector<std::string> addresses;
    FILE* ss = ::popen("ss -Hltnp", "r");
    if (ss == nullptr)
        return {"(ss did not run)"};
    const std::string mine = "pid=" + std::to_string(::getpid()) + ",";
    char line[1024];
    while (std::fgets(line, sizeof line, ss) != nullptr) {
        const std::string text = line;
        if (text.find(mine) == std::string::npos)
            continue;
        // State, Recv-Q, Send-Q, then the local address.
        char state[32], local[256];
        unsigned long received, sent;
        if (std::sscanf(line, "%31s %lu %lu %255s", state, &received, &sent, local) == 4)
            addresses.emplace_back(local);
    }
    ::pclose(ss);
    return addresses;
}

TEST(LiveServerListening, OnlyOnLoopbackAndOnlyOnceStarted)
{
    test::SiteFolder folder;
    LiveServer server;
    server.serve(std::make_shared<test::FolderSite>(folder.site(), "index.html"));
    EXPECT_EQ(listening(), std::vector<std::string>{}) << "nothing before start()";
    ASSERT_FALSE(server.start());
    EXPECT_EQ(listening(), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
    server.stop();
    EXPECT_EQ(listening(), std::vector<std::string>{});
}

} // namespace
} // namespace tintwell
