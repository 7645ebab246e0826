#pragma once

// The page the user opened (Page > Open Page…, or `tintwell FILE`): its
// files as read, and for each of the five colours the place that decides it.
// Write Colors into Page writes there; a paste or a drop changes nothing here.

#include "core/page_files.h"
#include "core/safe_write.h"
#include "html/page_model.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tintwell {

struct OpenedPage {
    PageFiles files;
    // Its places are offsets into the files' bytes, which it never outlives.
    PageModel model;

    std::vector<PageText> texts() const;
    // What the user is told besides the colours read: what Tintwell left
    // alone and why, one line each, naming the file and the line.
    std::vector<std::string> notes() const;
};

// Reads the page with its sheets. Made once and never changed, so that the
// window and the live server can share it.
std::shared_ptr<const OpenedPage> readOpenedPage(const std::filesystem::path& path);

struct PageWriting {
    enum class Outcome : std::uint8_t {
        Written,   // every file that needed a change was written
        Unchanged, // the page already has these colours: no file was written
        Refused,   // nothing was written: see why
        // A file could not take the place of its old one after others had:
        // `written` names those, `why` the one that failed.
        PartlyWritten,
    };
    Outcome outcome = Outcome::Refused;
    std::vector<std::string> written; // the files written, by their names in the site folder
    std::string why;                  // Refused: for the user, naming the file
};

// The five colours into the places of `page` that decide them; every other
// byte of every file stays as it was. The files are checked against what
// was read first: a file changed behind our back is never written over.
PageWriting writeColours(const OpenedPage& page, const PageColours& colours);

} // namespace tintwell
