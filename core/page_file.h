#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tintwell {

// The most bytes taken in from one file, or from one offered text: 16 MiB.
inline constexpr std::size_t mostOfferedBytes = std::size_t{16} << 20;

// Why a file gives no bytes.
enum class FileProblem : std::uint8_t {
    None,
    TooLarge,   // more than mostOfferedBytes
    Unreadable, // not a regular file, no permission, gone while read, ...
};

struct FileBytes {
    std::string bytes;
    FileProblem problem = FileProblem::None;
    // Why, for the user ("it is a folder"); empty when the file was read.
    std::string reason;
};

// Never waits on a writer or a device: only a regular file is read, and at
// most mostOfferedBytes of it.
FileBytes readFileBytes(const std::filesystem::path& path);
// The same from a file already open; takes the descriptor and closes it.
FileBytes readFileBytes(int descriptor);

} // namespace tintwell
