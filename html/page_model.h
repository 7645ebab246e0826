#pragma once

// A page as the author keeps it: an HTML file (or a lone style sheet) and the
// sheets it links and imports. Reading it tells, for each of the five
// colours, which place in which file decides it; writing changes exactly
// those places and nothing else.
//
// The files themselves are found and read by the core (core/page_files.h);
// this room sees only their bytes.

#include "colour/rgb.h"
#include "html/colour_reading.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

enum class TextKind : std::uint8_t { Html, Css };

// One file of the page, as read. The bytes are not owned.
struct PageText {
    std::string name; // for notes: the path relative to the site folder
    TextKind kind = TextKind::Html;
    std::string_view bytes;
};

// Where a page's style comes from, in document order.
struct SheetPiece {
    enum class Kind : std::uint8_t {
        StyleElement, // a <style> element: [begin, end) is its CSS text
        LinkedSheet,  // <link rel="stylesheet" href>: [begin, end) is the href value as written
        Import,       // @import at the top of a sheet: [begin, end) is the URL as written
    };
    Kind kind = Kind::StyleElement;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string url;       // LinkedSheet and Import: character references or escapes decoded
    bool forScreen = true; // its media applies to the screen: none, "all" or "screen"
    std::size_t line = 1;  // where it starts in its text, from 1
};

// The <style> elements and the style sheet links of an HTML page.
std::vector<SheetPiece> htmlSheetPieces(std::string_view html);
// The @import rules at the top of a style sheet (or of a <style> element's text).
std::vector<SheetPiece> cssImports(std::string_view css);

// One style sheet in the cascade: a range of one text.
struct CascadeEntry {
    std::size_t text = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

} // namespace tintwell
