// A live server for a browser test: serves the folder given, prints the
// page's address, then takes one command a line on standard input:
//   publish JSON   the state every tab gets
//   gone           serves the sample page instead, so that old tabs are told
//   watchers       prints how many event streams are open
// and ends at the end of its input.
#include "live/live_server.h"

#include "test_site.h"

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using namespace tintwell;
    if (argc != 3) {
        std::cerr << "usage: live_page_host FOLDER PAGE\n";
        return 2;
    }
    LiveServer server;
    server.serve(std::make_shared<test::FolderSite>(argv[1], argv[2]));
    if (const auto error = server.start()) {
        std::cerr << *error << '\n';
        return 1;
    }
    std::cout << server.pageAddress() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("publish ", 0) == 0)
            server.publish(line.substr(8));
        else if (line == "gone")
            server.serve(std::make_shared<test::MemorySite>());
        else if (line == "watchers")
            std::cout << server.watchers() << std::endl;
        std::cout << "done" << std::endl;
    }
    return 0;
}
