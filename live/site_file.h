#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tintwell {

// The bytes of the regular file `relative` (as servedPath gives it) of
// `folder`, or nullopt when there is none to serve: missing, a folder, a
// device or pipe, larger than `largest`, or reached through a symbolic link
// that leads out of the folder or into a hidden file or folder of it.
// Links that stay within the folder are followed.
std::optional<std::string> readSiteFile(const std::filesystem::path& folder, const std::string& relative,
                                        std::size_t largest);

} // namespace tintwell
