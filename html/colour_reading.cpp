/*
 * Turns text, or the bytes of a colour sent by another program, into a ColourReading, and a
 * reading into English. readColourText tries a page or CSS rules first, then a bare hex code, then
 * one CSS colour value; readXColor decodes four 16-bit values. Both pass a single colour through
 * take(), which stores it together with its note, so the notes explain what changes and what
 * stays. appliedTo() lays a reading over the page colours, and describe() words the notes.
 */
#include "html/colour_reading.h"

#include "html/page_reading.h"
#include "html/printable_text.h"
#include "html/css_colour.h"
#include "html/utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace tintwell {
namespace {

// Three digits are doubled by the factor 17, six are paired: `f80` gives 15 * 17 = 255, 8 * 17 =
// 136 and 0, the same as `ff8800`. A leading # fails the digit test and is left to parseCssColour.
std::optional<Rgb> bareHexCode(std::string_view text)
{
    if ((text.size() != 3 && text.size() != 6) ||
        !std::all_of(text.begin(), text.end(), [](char c) { return isHexDigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    auto digit = [&](std::size_t at) { return hexValue(static_cast<unsigned char>(text[at])); };
    auto channel = [&](std::size_t n) {
        return static_cast<std::uint8_t>(text.size() == 3 ? digit(n) * 17 : digit(2 * n) * 16 + digit(2 * n + 1));
    };
    return Rgb{channel(0), channel(1), channel(2)};
}

// Indexed by ReadNote::slot, so the order has to match the page colour order.
constexpr std::string_view slotNames[] = {"background", "text", "link", "visited link", "active link"};

std::string hexOf(Rgb colour) { return std::string(hexCode(colour, LetterCase::Upper).text()); }

} // namespace

static LeftBecause leftBecause(CssColour::Kind kind)
{
    switch (kind) {
    case CssColour::Kind::Opaque: return LeftBecause::Nothing;
    case CssColour::Kind::NotOpaque: return LeftBecause::NotOpaque;
    case CssColour::Kind::Transparent: return LeftBecause::Transparent;
    case CssColour::Kind::CurrentColor: return LeftBecause::CurrentColor;
    // Invalid would land here too, so readColourText turns it away before it calls cssNote.
    default: return LeftBecause::Unresolved;
    }
}

ReadNote cssNote(std::optional<std::size_t> slot, CssColour colour, ReadFrom from, std::string_view source)
{
    ReadNote note{slot, std::nullopt, from, leftBecause(colour.kind), printable(source)};
    if (colour.kind == CssColour::Kind::Opaque)
        note.colour = colour.rgb;
    return note;
}

// A note without a colour empties its place, so a later note for the same slot undoes an earlier
// colour: the last one taken decides.
void take(ColourReading& reading, ReadNote note)
{
    if (note.slot)
        reading.page[*note.slot] = note.colour;
    else
        reading.edited = note.colour;
    reading.notes.push_back(std::move(note));
}

bool ColourReading::changesAnything() const
{
    return edited.has_value() || std::any_of(page.begin(), page.end(), [](const auto& c) { return c.has_value(); });
}

PageColours ColourReading::appliedTo(const PageColours& now, std::size_t editedSlot) const
{
    PageColours after = now;
    for (std::size_t slot = 0; slot < after.size(); ++slot)
        if (page[slot])
            after[slot] = *page[slot];
    // Comes after the page colours, so the edited colour wins where both name the same slot. An
    // index past the last slot is ignored.
    if (edited && editedSlot < after.size())
        after[editedSlot] = *edited;
    return after;
}

ColourReading readColourText(std::string_view text)
{
    // A page or CSS rules: the page model's own reading.
    ColourReading reading = readPageColours(text);
    if (reading.kind != ReadKind::Nothing)
        return reading;
    const std::string_view trimmed = trimAsciiWhitespace(text);
    // Tried before the CSS parser, because a hex colour in CSS needs its #.
    if (const auto hex = bareHexCode(trimmed)) {
        reading.kind = ReadKind::OneColour;
        take(reading, {std::nullopt, hex, ReadFrom::HexCode, LeftBecause::Nothing, printable(trimmed)});
        return reading;
    }
    const CssColour colour = parseCssColour(trimmed);
    // A see-through colour passes this test: the kind becomes OneColour and a note gives the
    // reason, but no colour is set, so changesAnything() stays false.
    if (colour.kind != CssColour::Kind::Invalid) {
        reading.kind = ReadKind::OneColour;
        take(reading, cssNote(std::nullopt, colour, ReadFrom::ColourValue, trimmed));
    }
    return reading;
}

ColourReading readXColor(std::string_view bytes)
{
    ColourReading reading;
    if (bytes.size() != 8)
        return reading;
    std::uint16_t values[4];
    for (std::size_t n = 0; n < 4; ++n) {
        // Native byte order, as the sender's memory holds it.
        unsigned char pair[2] = {static_cast<unsigned char>(bytes[2 * n]), static_cast<unsigned char>(bytes[2 * n + 1])};
        std::uint16_t value;
        static_assert(sizeof value == sizeof pair);
        std::memcpy(&value, pair, sizeof value);
        values[n] = value;
    }
    // 16 bits to 8 as QColor rounds them.
    auto byte = [](std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); };
    std::string source = "application/x-color";
    for (std::size_t n = 0; n < 4; ++n) {
        // A space, four hex digits and the closing zero fill the six bytes exactly.
        char digits[6];
        std::snprintf(digits, sizeof digits, " %04X", values[n]);
        source += digits;
    }
    reading.kind = ReadKind::OneColour;
    ReadNote note{std::nullopt, std::nullopt, ReadFrom::XColor, LeftBecause::Nothing, source};
    // Alpha is compared after rounding, so 0xFF7F still counts as opaque.
    if (byte(values[3]) == 255)
        note.colour = Rgb{byte(values[0]), byte(values[1]), byte(values[2])};
    else
        note.left = LeftBecause::NotOpaque;
    take(reading, std::move(note));
    return reading;
}

std::string describe(const ReadNote& note)
{
    const std::string what = note.slot ? std::string(slotNames[*note.slot]) : std::string("the edited colour");
    const std::string quoted = "`" + note.source + "`";
    if (note.colour) {
        std::string line = what + " " + hexOf(*note.colour) + ", read from " + quoted;
        if (note.from == ReadFrom::TagAttribute)
            line += " as a browser reads it";
        return line;
    }
    if (note.left == LeftBecause::EmptyValue)
        return what + " left as it is: the tag gives it an empty value";
    std::string line = what + " left as it is: " + quoted;
    switch (note.left) {
    case LeftBecause::Transparent: return line + " is transparent";
    case LeftBecause::NotOpaque: return line + " is not opaque";
    case LeftBecause::CurrentColor: return line + " is the text colour of the page, not a colour of its own";
    default: return line + " is not known until a browser shows the page";
    }
}

std::string describe(const ColourReading& reading)
{
    if (reading.notes.empty())
        return "no colour found; nothing changes";
    std::string text;
    // Every line ends in a newline, the last one too; the text for an empty reading has none.
    for (const ReadNote& note : reading.notes)
        text += describe(note) + "\n";
    return text;
}

} // namespace tintwell
