#pragma once

// Where a style sheet's URL, as a page on disk writes it, leads: a file on
// this machine, or somewhere that is never fetched.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tintwell {

struct SheetAddress {
    enum class Kind : std::uint8_t {
        LocalFile, // a relative URL or a file: URL of this machine; path is absolute and normal
        Remote,    // http:, https:, //host/… or file://otherhost/…
        NotAFile,  // any other scheme
        None,      // empty, or a zero byte once decoded
    };
    Kind kind = Kind::None;
    std::filesystem::path path;
};

// Resolved against the referring file's folder as a browser resolves it
// against a file: URL: query and fragment dropped, percent escapes decoded
// once, '\' taken as '/'.
SheetAddress resolveSheetAddress(std::string_view url, const std::filesystem::path& baseFolder);

} // namespace tintwell
