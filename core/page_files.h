#pragma once

// The author's own page as files: the page and every style sheet it links
// or imports, read from the site folder they share, in the order a browser
// applies them. Nothing here knows HTML or CSS: a finder from the html room
// tells where each text's sheets are.

#include "core/file_bytes.h"
#include "html/page_model.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

// The pieces a text's style comes from: for an HTML page its <style>
// elements and sheet links (htmlSheetPieces), for a sheet or a <style>
// element's text its imports (cssImports).
using SheetFinder = std::function<std::vector<SheetPiece>(TextKind, std::string_view)>;

// The most style sheet references followed for one page, links and imports
// together; the rest are left out with a note.
inline constexpr std::size_t mostSheetReferences = 1000;
// How deep imports nest below a linked sheet (or a <style> element, or a
// lone sheet opened as the page).
inline constexpr int mostImportDepth = 8;

struct SiteFile {
    std::filesystem::path path;     // as the user knows it: absolute, symbolic links not followed
    std::filesystem::path realPath; // symbolic links followed: the file that is written
    std::string name;               // relative to the site folder, with '/' between folders
    TextKind kind = TextKind::Html;
    std::string bytes;
    FileIdentity identity;          // as read, to tell a change behind our back

    PageText text() const { return {name, kind, bytes}; }
};

enum class NoteReason : std::uint8_t {
    Remote,           // http:, https:, //host/… or a file: URL of another machine: never fetched
    NotAFile,         // another scheme (data:, ftp:, …)
    NoAddress,        // an empty URL, or one holding a zero byte
    NotForScreen,     // its media leave the screen out
    OutsideSite,      // outside the site folder
    Hidden,           // a hidden file, or in a hidden folder, below the site folder
    LinkLeavesSite,   // a symbolic link on its way leads outside the site folder, or into a hidden one
    Unreadable,       // the rules for one file refused it: see readProblem
    TooDeep,          // imported more than mostImportDepth deep
    Cycle,            // it imports itself, directly or through others
    TotalTooLarge,    // reading it would take the page's files past mostFileBytes: no more are read
    TooManySheets,    // past mostSheetReferences: the rest are left out
};

struct SiteNote {
    NoteReason reason = NoteReason::Unreadable;
    ReadProblem readProblem = ReadProblem::None; // for Unreadable
    std::size_t from = 0;   // the referring file, an index into PageFiles::files
    std::size_t line = 0;   // where the reference is in it, from 1
    std::string url;        // as the piece gives it
    std::string target;     // where it leads: relative to the site folder, or absolute outside it; may be empty
    std::string message;    // the whole note in English, for the user
};

struct PageFiles {
    std::vector<SiteFile> files;       // [0] is the page, then each sheet once, in the order first met
    std::vector<CascadeEntry> cascade; // the style sheets as the browser applies them, first to last
    std::filesystem::path siteFolder;  // as the user knows it
    std::vector<SiteNote> notes;
    // Why the page itself could not be read ("there is no such file"); when
    // set, nothing else is.
    std::string problem;
    ReadProblem pageProblem = ReadProblem::None;
};

// A page whose name ends in .css is a lone style sheet; any other is HTML.
PageFiles openPageFiles(const std::filesystem::path& page, const SheetFinder& finder);

} // namespace tintwell
