#include "private_dirs.h"

#include <fstream>

namespace tintwell::testsupport {

void makePrivateDirs(const std::filesystem::path& dir)
{
    for (const char* sub : {"config", "cache", "data", "runtime"})
        std::filesystem::create_directories(dir / sub);
    // Qt, like the XDG rules, wants the runtime directory to be its user's alone.
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // A web address that a program opens (xdg-open, as Tintwell's Show in
    // Browser does) goes to the test's own $BROWSER, or nowhere: never to a
    // browser of the machine's. xdg-open asks the desktop's handler first, so
    // ours is that handler.
    std::filesystem::create_directories(dir / "data" / "applications");
    const std::filesystem::path opener = dir / "data" / "open-address";
    std::ofstream(opener) << "#!/bin/sh\n"
                             "# A test's own browser, when it has one; nothing otherwise.\n"
                             "[ -n \"$BROWSER\" ] && exec \"$BROWSER\" \"$1\"\n"
                             "exit 0\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    std::ofstream(dir / "data" / "applications" / "test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=The test's browser\nExec=" << opener.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\nNoDisplay=true\n";
    std::ofstream(dir / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
           "x-scheme-handler/https=test-browser.desktop\ntext/html=test-browser.desktop\n";
}

Environment privateDirs(const std::filesystem::path& dir)
{
    return {{"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_RUNTIME_DIR", (dir / "runtime").string()}};
}

} // namespace tintwell::testsupport
