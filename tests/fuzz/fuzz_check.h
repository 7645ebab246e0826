#pragma once

#include "html/colour_reading.h"

#include <cstdlib>
#include <cstdio>

namespace tintwell::fuzz {

// A broken promise of the readers stops the run, so that the fuzzer keeps the input.
inline void require(bool promise, const char* what)
{
    if (!promise) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// What every reading promises: a note for each colour it sets and nothing
// more, at most one note a colour, short printable sources, and a text.
inline void checkReading(const ColourReading& reading)
{
    require(reading.notes.size() <= 5, "at most one note for each page colour");
    std::size_t set = 0;
    for (const ReadNote& note : reading.notes) {
        require(note.source.size() <= 4 * 60 + 3, "a note's source is short");
        for (char c : note.source)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a note's source is printable");
        require(note.colour.has_value() == (note.left == LeftBecause::Nothing), "read or left, never both");
        if (note.slot) {
            require(*note.slot < 5, "a page colour");
            require(reading.page[*note.slot] == note.colour, "the note says what the reading sets");
        } else {
            require(reading.edited == note.colour, "the note says what the reading sets");
        }
        set += note.colour ? 1u : 0u;
    }
    std::size_t changed = reading.edited ? 1u : 0u;
    for (const auto& colour : reading.page)
        changed += colour ? 1u : 0u;
    require(set == changed, "every colour set has its note");
    require(!describe(reading).empty(), "the user is always told something");
}

} // namespace tintwell::fuzz
