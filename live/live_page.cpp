/*
 * Puts a tag into a page by searching its bytes, without parsing the HTML. withLiveScript tries
 * one place after another, with findTag looking for the markers, and insertedAt builds the new
 * page around the first that fits.
 */
#include "live/live_page.h"

#include <cctype>

namespace tintwell {
namespace {

constexpr std::size_t none = std::string_view::npos;

// tolower is undefined for negative values other than EOF, hence the cast.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The first place of `name` (lower case) in `html`, in any case, followed by
// a byte that ends a tag name.
std::size_t findTag(std::string_view html, std::string_view name, std::size_t from = 0)
{
    for (std::size_t at = from; at + name.size() <= html.size(); ++at) {
        std::size_t n = 0;
        while (n < name.size() && lower(html[at + n]) == name[n])
            ++n;
        if (n < name.size())
            continue;
        const std::size_t after = at + name.size();
        // A match needs a byte after the name, and no later place has room for one.
        if (after == html.size())
            return none;
        // This keeps "<head" from matching "<header>".
        const char next = html[after];
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f')
            return at;
    }
    return none;
}

std::string insertedAt(std::string_view html, std::size_t at, std::string_view tag)
{
    std::string page;
    page.reserve(html.size() + tag.size());
    page.append(html.substr(0, at));
    page.append(tag);
    page.append(html.substr(at));
    return page;
}

} // namespace

std::string withLiveScript(std::string_view html, std::string_view tag)
{
    if (const std::size_t close = findTag(html, "</head"); close != none)
        return insertedAt(html, close, tag);
    if (const std::size_t open = findTag(html, "<head"); open != none) {
        const std::size_t end = html.find('>', open);
        if (end != none)
            return insertedAt(html, end + 1, tag);
    }
    std::size_t start = html.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::size_t first = start;
    while (first < html.size() && std::isspace(static_cast<unsigned char>(html[first])))
        ++first;
    // Ten bytes are the nine of "<!doctype" and the one findTag needs after it; 0 means nothing
    // but white space precedes it.
    if (findTag(html.substr(first, 10), "<!doctype") == 0) {
        const std::size_t end = html.find('>', first);
        if (end != none)
            start = end + 1;
    }
    return insertedAt(html, start, tag);
}

} // namespace tintwell
