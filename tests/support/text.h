#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tintwell::testsupport {

// The whole file, or nothing when it cannot be read (a log not written yet).
std::string readAll(const std::filesystem::path& path);

// The non-empty lines of a command's output.
std::vector<std::string> lines(const std::string& text);

} // namespace tintwell::testsupport
