#pragma once

// The bytes of one file of the author's, read by the rules every file is
// read by: only a regular file, at most a given size, never waiting on a
// writer or a device, and with what is needed to tell later whether the file
// on disk is still the one read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tintwell {

// The most bytes taken in from one file, from all the files of one page
// together, or from one offered text: 16 MiB.
inline constexpr std::size_t mostFileBytes = std::size_t{16} << 20;

// Which file was read, and what it held: another file under the same name,
// or the same file written to since, differs in one of these. The content
// is kept as a hash, so that the identity stays small.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t contentHash = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::uint64_t contentHashOf(std::string_view bytes);

enum class ReadProblem : std::uint8_t {
    None,
    NoSuchFile,
    PermissionDenied,
    SymlinkLoop,
    PathNotFolder,
    NameTooLong,
    Folder,
    NamedPipe,
    Device,
    Socket,
    NotRegularFile,
    TooLarge,
    DeletedWhileRead,
    ChangedWhileRead,
    ReadFailed,
};

struct FileBytes {
    std::string bytes;
    FileIdentity identity;
    ReadProblem problem = ReadProblem::None;
    // Why nothing was read, in English, to follow "it" in a sentence about
    // the file ("it is a folder"); empty when it was read.
    std::string reason;
};

// Reads at most `most` bytes; a longer file is refused as TooLarge, whose
// reason names `most` ("it is larger than 16 MiB").
FileBytes readFileBytes(const std::filesystem::path& path, std::size_t most = mostFileBytes);
// The same from a file already open; takes the descriptor and closes it.
FileBytes readFileBytes(int descriptor, std::size_t most = mostFileBytes);

// For an errno from opening, reading or resolving a path: which problem it
// is, and its English reason.
ReadProblem readProblemOfError(int error);
std::string reasonOfError(int error);

} // namespace tintwell
