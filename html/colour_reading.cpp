#include "html/colour_reading.h"

#include "html/css_cascade.h"
#include "html/css_colour.h"
#include "html/legacy_colour.h"
#include "html/page_scan.h"
#include "html/utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace tintwell {
namespace {

constexpr std::size_t mostSourceCharacters = 60;

// A text fit to show: controls as blanks, broken UTF-8 as U+FFFD, long runs
// of blanks as one, and cut after mostSourceCharacters characters.
std::string printable(std::string_view text)
{
    std::string out;
    Utf8Decoder decoder(text);
    std::size_t characters = 0;
    bool blank = false;
    for (char32_t c = decoder.next(); c != Utf8Decoder::end; c = decoder.next()) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            c = ' ';
        if (c == ' ' && blank)
            continue;
        blank = c == ' ';
        if (characters == mostSourceCharacters) {
            out += "\xE2\x80\xA6"; // …
            break;
        }
        ++characters;
        char bytes[4];
        int n = 0;
        if (c < 0x80) {
            bytes[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        out.append(bytes, static_cast<std::size_t>(n));
    }
    return out;
}

LeftBecause leftBecause(CssColour::Kind kind)
{
    switch (kind) {
    case CssColour::Kind::Opaque: return LeftBecause::Nothing;
    case CssColour::Kind::NotOpaque: return LeftBecause::NotOpaque;
    case CssColour::Kind::Transparent: return LeftBecause::Transparent;
    case CssColour::Kind::CurrentColor: return LeftBecause::CurrentColor;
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

void take(ColourReading& reading, ReadNote note)
{
    if (note.slot)
        reading.page[*note.slot] = note.colour;
    else
        reading.edited = note.colour;
    reading.notes.push_back(std::move(note));
}

// The tag's attributes give way to any CSS for the same colour: they are
// presentational hints, below every author rule.
void takeWinners(ColourReading& reading, const CssCascade& cascade, const PageParts* parts)
{
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const CssWinner& winner = cascade.winners()[slot];
        if (winner.found) {
            take(reading, cssNote(slot, winner.colour,
                                  winner.inlineStyle ? ReadFrom::StyleAttribute : ReadFrom::StyleRule,
                                  winner.declaration));
        } else if (parts && parts->colourAttributes[slot]) {
            const std::string& value = *parts->colourAttributes[slot];
            const std::optional<Rgb> colour = parseLegacyColour(value);
            LeftBecause left = LeftBecause::Nothing;
            if (!colour)
                left = value.empty() ? LeftBecause::EmptyValue : LeftBecause::Transparent;
            take(reading, {slot, colour, ReadFrom::TagAttribute, left, printable(value)});
        }
    }
}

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

constexpr std::string_view slotNames[] = {"background", "text", "link", "visited link", "active link"};

std::string hexOf(Rgb colour) { return std::string(hexCode(colour, LetterCase::Upper).text()); }

} // namespace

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
    if (edited && editedSlot < after.size())
        after[editedSlot] = *edited;
    return after;
}

ColourReading readColourText(std::string_view text)
{
    ColourReading reading;
    const PageParts parts = scanPage(text);
    if (parts.bodyTag || parts.styleElement) {
        reading.kind = ReadKind::Page;
        CssCascade cascade;
        for (std::string_view sheet : parts.styleSheets)
            cascade.addStyleSheet(sheet);
        if (parts.styleAttribute)
            cascade.addInlineStyle(*parts.styleAttribute);
        takeWinners(reading, cascade, &parts);
        return reading;
    }
    CssCascade cascade;
    cascade.addStyleSheet(text);
    if (cascade.declarationsRead() > 0) {
        reading.kind = ReadKind::CssRules;
        takeWinners(reading, cascade, nullptr);
        return reading;
    }
    const std::string_view trimmed = trimAsciiWhitespace(text);
    if (const auto hex = bareHexCode(trimmed)) {
        reading.kind = ReadKind::OneColour;
        take(reading, {std::nullopt, hex, ReadFrom::HexCode, LeftBecause::Nothing, printable(trimmed)});
        return reading;
    }
    const CssColour colour = parseCssColour(trimmed);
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
        char digits[6];
        std::snprintf(digits, sizeof digits, " %04X", values[n]);
        source += digits;
    }
    reading.kind = ReadKind::OneColour;
    ReadNote note{std::nullopt, std::nullopt, ReadFrom::XColor, LeftBecause::Nothing, source};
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
    for (const ReadNote& note : reading.notes)
        text += describe(note) + "\n";
    return text;
}

} // namespace tintwell
