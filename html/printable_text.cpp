#include "html/printable_text.h"

#include "html/utf8.h"

namespace tintwell {
namespace {

constexpr std::size_t mostSourceCharacters = 60;

// A text fit to show: controls as blanks, broken UTF-8 as U+FFFD, long runs
// of blanks as one, and cut after mostSourceCharacters characters.
} // namespace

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
        appendUtf8(out, c);
    }
    return out;
}

} // namespace tintwell
