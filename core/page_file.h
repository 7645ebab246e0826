#pragma once

#include "html/colour_reading.h"

#include <filesystem>
#include <string>

namespace tintwell {

// A page or style sheet opened from the command line, read as a paste is.
struct PageFile {
    ColourReading reading;
    // Why nothing was read, for the user ("it is a folder"); empty when the
    // file was read, whatever it held.
    std::string problem;
};

// Never waits on a writer or a device: only a regular file is read, and at
// most mostFileBytes of it.
PageFile readPageFile(const std::filesystem::path& path);
// The same from a file already open; takes the descriptor and closes it.
PageFile readPageFile(int descriptor);

} // namespace tintwell
