#pragma once

// What the user offers Tintwell, one entry for all of it: a paste, a drop
// and an open each become an Offer, and the core reads it into one reading.
// The window only unpacks the clipboard, the drop or the command line.

#include "core/file_bytes.h"
#include "core/opened_page.h"
#include "html/colour_reading.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintwell {

struct Offer {
    enum class Kind : std::uint8_t {
        Paste, // the clipboard
        Drop,  // a drop on the window
        Open,  // a page the user chose to open, with its sheets: read whatever its name
    };
    Kind kind = Kind::Paste;
    // Local files named by the offer, in its order. A paste or a drop reads
    // the first page file among them (.html, .htm, .css); an open, the first.
    std::vector<std::filesystem::path> files;
    std::optional<std::string> text;   // as UTF-8
    std::optional<std::string> xColor; // application/x-color, as sent
};

struct OfferReading {
    ColourReading reading;
    // Why nothing was read; the reading is then empty.
    ReadProblem problem = ReadProblem::None;
    std::string reason; // for the user: "it is a folder"
    std::filesystem::path file; // the file read, if one was
    // An open's page with its sheets and the places of its colours; none
    // for a paste or a drop, which change nothing about the opened page.
    std::shared_ptr<const OpenedPage> page;

    bool refused() const { return problem != ReadProblem::None; }
};

// A file first, then text, then application/x-color: the first that names
// a colour is the reading. Text over mostFileBytes is refused as a file is.
OfferReading readOffer(const Offer& offer);

// For the user: what was read, one line a colour, or why nothing changes.
std::string describe(const OfferReading& read);

// Whether a paste or a drop takes a file of this name as a page.
bool isPageFileName(const std::filesystem::path& path);

} // namespace tintwell
