#include "private_dirs.h"

namespace tintwell::testsupport {

void makePrivateDirs(const std::filesystem::path& dir)
{
    for (const char* sub : {"config", "cache", "data", "runtime"})
        std::filesystem::create_directories(dir / sub);
    // Qt, like the XDG rules, wants the runtime directory to be its user's alone.
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

Environment privateDirs(const std::filesystem::path& dir)
{
    return {{"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_RUNTIME_DIR", (dir / "runtime").string()}};
}

} // namespace tintwell::testsupport
