#pragma once

// Writing the author's files back without ever leaving one half written:
// every new file is written whole beside its old one and flushed, and only
// when all of them are does each replace its old one. A file changed behind
// our back since it was read is never written over.

#include "core/file_bytes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tintwell {

struct FileChange {
    std::filesystem::path realPath; // the file as read: SiteFile::realPath
    FileIdentity asRead;            // SiteFile::identity
    std::string bytes;              // all of its new content
};

enum class WriteProblem : std::uint8_t {
    None,
    ChangedSinceRead,
    DeletedSinceRead,
    CannotCheck,      // it could not be read back to see whether it changed
    ReadOnlyFile,
    ReadOnlyDisk,
    PermissionDenied, // no new file may be made in its folder
    DiskFull,
    WriteFailed,
    RenameFailed,     // the only problem after which some files may be new: see WriteResult::replaced
};

struct WriteResult {
    WriteProblem problem = WriteProblem::None;
    std::filesystem::path file; // the file the problem is with
    // Why, in English, to follow "it" in a sentence about the file ("it was
    // changed since it was read"); empty when all were written.
    std::string reason;
    // How many of the changes, from the first, have their new bytes on disk:
    // all of them when there was no problem, none for any problem but
    // RenameFailed. A file that held its new bytes already is left as it is.
    std::size_t replaced = 0;

    bool ok() const { return problem == WriteProblem::None; }
};

// Each file at most once; through a symbolic link, realPath is its target and
// the link stays a link. The new files keep the old ones' permissions and,
// where allowed, owner and group.
WriteResult writeFiles(std::span<const FileChange> changes);

} // namespace tintwell
