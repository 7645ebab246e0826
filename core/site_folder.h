#pragma once

// The folder a page's files are read from, and what may be read inside it.

#include <filesystem>
#include <optional>
#include <vector>

namespace tintwell {

// The user's home folder ($HOME) with its symbolic links followed; empty when
// there is none.
std::filesystem::path homeFolder();

// The page's own folder, widened to the nearest folder that holds every
// linked file it can: never to the home folder itself, a folder above it, or
// '/'. All paths absolute and normal, as the user knows them; `home` as
// homeFolder() gives it.
std::filesystem::path siteFolderFor(const std::filesystem::path& pageFolder,
                                    const std::vector<std::filesystem::path>& linkedFiles,
                                    const std::filesystem::path& home);

// `path` relative to `folder`, when it lies inside it; both normal and absolute.
std::optional<std::filesystem::path> pathInside(const std::filesystem::path& path,
                                                const std::filesystem::path& folder);

// Whether a part of a relative path names a hidden file or folder (.git, .env).
bool hasHiddenPart(const std::filesystem::path& relative);

} // namespace tintwell
