#include "core/site_folder.h"

#include <cstdlib>
#include <system_error>

namespace tintwell {
namespace fs = std::filesystem;
namespace {

bool holds(const fs::path& folder, const fs::path& path) { return pathInside(path, folder).has_value(); }

fs::path commonFolder(const fs::path& a, const fs::path& b)
{
    fs::path common;
    auto left = a.begin();
    auto right = b.begin();
    for (; left != a.end() && right != b.end() && *left == *right; ++left, ++right)
        common /= *left;
    return common;
}

// A site folder is never the home folder, a folder above it, or '/', where
// every file the user has would be in reach of a page's links.
bool mayWidenTo(const fs::path& folder, const fs::path& home)
{
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error || real == real.root_path())
        return false;
    return home.empty() || !holds(real, home);
}

} // namespace

fs::path homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return {};
    std::error_code error;
    fs::path real = fs::canonical(home, error);
    return error ? fs::path() : real;
}

fs::path siteFolderFor(const fs::path& pageFolder, const std::vector<fs::path>& linkedFiles, const fs::path& home)
{
    fs::path site = pageFolder;
    for (const fs::path& file : linkedFiles) {
        if (holds(site, file))
            continue;
        // Every candidate holds the page's folder, so a shorter one holds a longer.
        const fs::path candidate = commonFolder(pageFolder, file.parent_path());
        if (mayWidenTo(candidate, home))
            site = candidate;
    }
    return site;
}

std::optional<fs::path> pathInside(const fs::path& path, const fs::path& folder)
{
    // No folder, as when the site folder could not be resolved, holds nothing.
    if (folder.empty())
        return std::nullopt;
    auto part = path.begin();
    for (auto want = folder.begin(); want != folder.end(); ++want, ++part) {
        // A folder written with a trailing '/' ends in an empty part.
        if (want->empty() && std::next(want) == folder.end())
            break;
        if (part == path.end() || *part != *want)
            return std::nullopt;
    }
    fs::path relative;
    for (; part != path.end(); ++part)
        relative /= *part;
    return relative;
}

bool hasHiddenPart(const fs::path& relative)
{
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (!name.empty() && name.front() == '.')
            return true;
    }
    return false;
}

} // namespace tintwell
