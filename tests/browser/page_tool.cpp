// Test-only: opens a page as Page > Open Page does and reads or writes it,
// answering in JSON for tests/browser/corpus_check.py.
//   page_tool read PAGE                 the five colours, the notes, the colours they may override
//   page_tool write PAGE C1 C2 C3 C4 C5 the colours (#RRGGBB) into the page, and the edits made
#include "core/offer.h"
#include "core/opened_page.h"
#include "html/colour_reading.h"
#include "html/css_colour.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tintwell;

namespace {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex(Rgb c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The page's BODY element as the corpus check paints it: its classes and id.
struct Body {
    std::vector<std::string> classes;
    std::string id;
};

std::string attributeOf(std::string_view tag, std::string_view name)
{
    const std::string lower = lowered(tag);
    for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(lower[at - 1])))
            continue;
        std::size_t p = at + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (p >= tag.size() || tag[p] != '=')
            continue;
        ++p;
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        const char quote = p < tag.size() && (tag[p] == '"' || tag[p] == '\'') ? tag[p] : 0;
        const std::size_t begin = quote ? p + 1 : p;
        std::size_t end = begin;
        while (end < tag.size() && (quote ? tag[end] != quote : !std::isspace(static_cast<unsigned char>(tag[end]))))
            ++end;
        return std::string(tag.substr(begin, end - begin));
    }
    return {};
}

Body bodyOf(std::string_view html)
{
    Body body;
    const std::string lower = lowered(html);
    std::size_t at = lower.find("<body");
    if (at == std::string::npos)
        return body;
    const std::size_t end = lower.find('>', at);
    const std::string_view tag = html.substr(at, end == std::string::npos ? std::string_view::npos : end - at);
    body.id = attributeOf(tag, "id");
    const std::string classes = attributeOf(tag, "class");
    std::size_t p = 0;
    while (p < classes.size()) {
        while (p < classes.size() && std::isspace(static_cast<unsigned char>(classes[p])))
            ++p;
        std::size_t q = p;
        while (q < classes.size() && !std::isspace(static_cast<unsigned char>(classes[q])))
            ++q;
        if (q > p)
            body.classes.push_back(classes.substr(p, q - p));
        p = q;
    }
    return body;
}

// Whether the classes and id a compound names are all on the body.
bool fitsBody(std::string_view rest, const Body& body)
{
    if (rest.find(":target") != std::string_view::npos)
        return false; // the check's addresses have no fragment
    for (std::size_t p = 0; p < rest.size();) {
        const char c = rest[p];
        if (c != '.' && c != '#') {
            ++p;
            continue;
        }
        std::size_t q = p + 1;
        while (q < rest.size() && isWordChar(rest[q]))
            ++q;
        const std::string name(rest.substr(p + 1, q - p - 1));
        const bool on = c == '#' ? name == body.id
                                 : std::find(body.classes.begin(), body.classes.end(), name) != body.classes.end();
        if (!on)
            return false;
        p = q;
    }
    return true;
}

// What one compound selector may match of what the corpus check paints: the
// body (which may have classes and an id of its own), a plain span (the
// text) and plain links, with neither. Its pseudo-classes say which link
// states. html and :root change nothing there once the body has all five
// colours: the body's own background and colour stand over theirs.
std::array<bool, 5> compoundMayMatch(std::string_view compound, const Body& body)
{
    std::array<bool, 5> slots{};
    std::size_t typeEnd = 0;
    while (typeEnd < compound.size() && (isWordChar(compound[typeEnd]) || compound[typeEnd] == '*'))
        ++typeEnd;
    const std::string type = lowered(compound.substr(0, typeEnd));
    const std::string rest = std::string(compound.substr(typeEnd));
    const std::string restLower = lowered(rest);
    if ((type == "body" || type == "*" || type.empty()) && fitsBody(rest, body))
        slots[0] = slots[1] = true;
    if (rest.find_first_of(".#") != std::string::npos)
        return slots; // the span and the links have neither
    if (type == "span" || type == "*" || type.empty())
        slots[1] = true;
    if (type == "a" || type == "*" || type.empty()) {
        const bool anyState = restLower.find(":not") != std::string::npos || restLower.find('[') != std::string::npos ||
                              restLower.find(':') == std::string::npos;
        const bool held = restLower.find(":hover") != std::string::npos || restLower.find(":focus") != std::string::npos ||
                          restLower.find(":active") != std::string::npos;
        const bool unvisited =
            restLower.find(":link") != std::string::npos || restLower.find(":any-link") != std::string::npos;
        const bool visited =
            restLower.find(":visited") != std::string::npos || restLower.find(":any-link") != std::string::npos;
        if (held) {
            // Only the active link is held down, and it is an unvisited one.
            slots[4] = anyState || unvisited || !visited;
        } else {
            slots[2] = anyState || unvisited;
            slots[3] = anyState || visited;
            slots[4] = anyState || unvisited;
        }
    }
    return slots;
}

// The page colours a rule that Tintwell leaves alone may still change where
// the corpus check looks: its selectors' subjects, whose ancestors there are
// only body and html. An at-rule's block may hold anything.
std::array<bool, 5> mayChange(const PageNote& note, const Body& body)
{
    std::array<bool, 5> slots{};
    if (note.kind == PageNote::Kind::SharedVariable)
        return slots;
    if (note.kind == PageNote::Kind::AtRule) {
        if (lowered(note.written.empty() ? note.what : note.written).find("print") == std::string::npos)
            slots.fill(true);
        return slots;
    }
    // Every blank as a space, so that a combinator is found whatever blank stands for it.
    std::string selectors = note.written.empty() ? note.what : note.written;
    for (char& c : selectors)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = ' ';
    std::string_view all = selectors;
    while (!all.empty()) {
        const std::size_t comma = all.find(',');
        std::string_view selector = all.substr(0, comma);
        all = comma == std::string_view::npos ? std::string_view() : all.substr(comma + 1);
        // Cut short for the note: its last compound may be anything that begins so.
        const std::string_view ellipsis = "\xE2\x80\xA6";
        const bool cut = comma == std::string_view::npos && selector.ends_with(ellipsis);
        if (cut)
            selector.remove_suffix(ellipsis.size());
        std::array<bool, 5> matched{};
        bool ancestorsFit = true;
        bool first = true;
        // Compounds from the last (the subject) back to the first.
        while (!selector.empty()) {
            while (!selector.empty() && std::string_view(" >+~").find(selector.back()) != std::string_view::npos)
                selector.remove_suffix(1);
            const std::size_t start = selector.find_last_of(" >+~");
            const std::string_view compound =
                start == std::string_view::npos ? selector : selector.substr(start + 1);
            if (first) {
                matched = compoundMayMatch(compound, body);
                if (cut && compound.find_first_of(".#") == std::string_view::npos)
                    matched.fill(true);
                first = false;
            } else {
                // The painted elements' ancestors are the body and html, whatever classes they have.
                std::size_t typeEnd = 0;
                while (typeEnd < compound.size() && (isWordChar(compound[typeEnd]) || compound[typeEnd] == '*'))
                    ++typeEnd;
                const std::string type = lowered(compound.substr(0, typeEnd));
                const std::string_view rest = compound.substr(typeEnd);
                const bool html = type == "html" || lowered(rest).find(":root") != std::string::npos;
                const bool bodyFits = (type == "body" || type == "*" || type.empty()) && fitsBody(rest, body);
                ancestorsFit = ancestorsFit && (html || bodyFits);
            }
            selector = start == std::string_view::npos ? std::string_view() : selector.substr(0, start);
        }
        if (ancestorsFit)
            for (std::size_t slot = 0; slot < 5; ++slot)
                slots[slot] = slots[slot] || matched[slot];
    }
    return slots;
}

int read(const char* path)
{
    Offer offer;
    offer.kind = Offer::Kind::Open;
    offer.files = {path};
    const OfferReading read = readOffer(offer);
    if (read.refused() || !read.page) {
        std::fprintf(stderr, "%s: %s\n", path, read.reason.c_str());
        return 2;
    }
    std::string json = "{\"colours\":[";
    for (std::size_t slot = 0; slot < 5; ++slot) {
        if (slot > 0)
            json += ',';
        json += read.reading.page[slot] ? jsonString(hex(*read.reading.page[slot])) : std::string("null");
    }
    json += "],\"notes\":[";
    const std::vector<std::string> notes = read.page->notes();
    for (std::size_t n = 0; n < notes.size(); ++n)
        json += (n > 0 ? std::string(",") : std::string()) + jsonString(notes[n]);
    std::array<bool, 5> overridden{};
    const Body body = bodyOf(read.page->files.files.front().bytes);
    for (const PageNote& note : read.page->model.notes) {
        const std::array<bool, 5> slots = mayChange(note, body);
        if (std::getenv("TINTWELL_PAGE_TOOL_WHY") && slots != std::array<bool, 5>{})
            std::fprintf(stderr, "may change colours: %s\n", note.what.c_str());
        for (std::size_t slot = 0; slot < 5; ++slot)
            overridden[slot] = overridden[slot] || slots[slot];
    }
    // Sheets that are not read (remote, outside the site folder) are not
    // served to the corpus check's browser either, which reaches no other host.
    json += "],\"overridden\":[";
    bool first = true;
    for (std::size_t slot = 0; slot < 5; ++slot)
        if (overridden[slot]) {
            json += (first ? "" : ",") + std::to_string(slot);
            first = false;
        }
    json += "]}\n";
    std::fputs(json.c_str(), stdout);
    return 0;
}

int write(const char* path, char** colourArgs)
{
    PageColours colours{};
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const CssColour colour = parseCssColour(colourArgs[slot]);
        if (colour.kind != CssColour::Kind::Opaque) {
            std::fprintf(stderr, "not a colour: %s\n", colourArgs[slot]);
            return 2;
        }
        colours[slot] = colour.rgb;
    }
    const std::shared_ptr<const OpenedPage> page = readOpenedPage(path);
    if (!page->files.problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", path, page->files.problem.c_str());
        return 2;
    }
    const std::vector<PageText> texts = page->texts();
    const PageEdits edits = pageEdits(page->model, texts, page->files.cascade, colours);
    const PageWriting writing = writeColours(*page, colours);
    if (writing.outcome == PageWriting::Outcome::Refused || writing.outcome == PageWriting::Outcome::PartlyWritten) {
        std::fprintf(stderr, "nothing was written: %s\n", writing.why.c_str());
        return 1;
    }
    std::string json = "{\"edits\":[";
    for (std::size_t n = 0; n < edits.edits.size(); ++n) {
        const TextEdit& edit = edits.edits[n];
        json += (n > 0 ? "," : "") + std::string("{\"file\":") +
                jsonString(page->files.files[edit.text].realPath.string()) + ",\"begin\":" + std::to_string(edit.begin) +
                ",\"end\":" + std::to_string(edit.end) + ",\"replacement\":" + jsonString(edit.replacement) + "}";
    }
    json += "],\"written\":[";
    bool first = true;
    for (std::size_t text = 0; text < texts.size(); ++text) {
        bool touched = false;
        for (const TextEdit& edit : edits.edits)
            touched = touched || edit.text == text;
        if (!touched)
            continue;
        json += (first ? "" : ",") + jsonString(page->files.files[text].realPath.string());
        first = false;
    }
    json += "]}\n";
    std::fputs(json.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "read") == 0)
        return read(argv[2]);
    if (argc == 8 && std::strcmp(argv[1], "write") == 0)
        return write(argv[2], argv + 3);
    std::fprintf(stderr, "usage: page_tool read PAGE | page_tool write PAGE C1 C2 C3 C4 C5\n");
    return 2;
}
