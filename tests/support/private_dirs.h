#pragma once

// XDG directories of a test's own below `dir`, so that the programs it starts
// neither read nor write the user's settings, and run beside other tests.

#include "process.h"

#include <filesystem>

namespace tintwell::testsupport {

void makePrivateDirs(const std::filesystem::path& dir);
Environment privateDirs(const std::filesystem::path& dir);

} // namespace tintwell::testsupport
