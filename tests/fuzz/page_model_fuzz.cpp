// The page model on any bytes: the first 16 choose five colours and how the
// rest is read; the rest is an HTML page and, after its first NUL, a style
// sheet it links last (or, with flag bit 0, a lone style sheet and one it
// imports first). Building, writing and reading back must give the colours
// written whenever the edits are given (the model reads the page back
// itself before it gives them, so that "given" is the whole condition), and
// every byte outside the edits must stay as it was.
#include "fuzz_check.h"

#include "html/page_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tintwell;

// What the core would build: the page's <style> elements for the screen,
// then the linked sheet; for a lone sheet, the imported one first.
std::vector<CascadeEntry> entriesOf(const std::vector<PageText>& texts)
{
    std::vector<CascadeEntry> entries;
    if (texts[0].kind == TextKind::Css) {
        entries.push_back({1, 0, texts[1].bytes.size()});
        entries.push_back({0, 0, texts[0].bytes.size()});
        return entries;
    }
    for (const SheetPiece& piece : htmlSheetPieces(texts[0].bytes))
        if (piece.kind == SheetPiece::Kind::StyleElement && piece.forScreen)
            entries.push_back({0, piece.begin, piece.end});
    entries.push_back({1, 0, texts[1].bytes.size()});
    return entries;
}

void checkBytesKept(std::string_view before, std::string_view after, const std::vector<TextEdit>& edits,
                    std::size_t text)
{
    std::size_t from = 0, at = 0;
    for (const TextEdit& edit : edits) {
        if (edit.text != text)
            continue;
        fuzz::require(from <= edit.begin && edit.begin <= edit.end && edit.end <= before.size(),
                      "edits are sorted, apart and inside their text");
        const std::string_view kept = before.substr(from, edit.begin - from);
        fuzz::require(after.substr(at, kept.size()) == kept, "bytes before an edit are kept");
        at += kept.size();
        fuzz::require(after.substr(at, edit.replacement.size()) == edit.replacement, "the edit is made as given");
        at += edit.replacement.size();
        from = edit.end;
        for (char c : edit.replacement)
            fuzz::require(static_cast<unsigned char>(c) < 0x80, "only ASCII goes in");
    }
    fuzz::require(after.substr(at) == before.substr(from), "bytes after the last edit are kept");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return 0;
    PageColours colours{};
    for (std::size_t slot = 0; slot < 5; ++slot)
        colours[slot] = Rgb{data[3 * slot], data[3 * slot + 1], data[3 * slot + 2]};
    const bool loneSheet = (data[15] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 16, size - 16);
    const std::size_t nul = rest.find('\0');
    const std::string_view first = rest.substr(0, nul);
    const std::string_view second = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    const std::vector<PageText> texts{{"page", loneSheet ? TextKind::Css : TextKind::Html, first},
                                      {"linked.css", TextKind::Css, second}};

    const PageModel model = buildPageModel(texts, entriesOf(texts));
    fuzz::checkReading(model.reading);
    for (const ColourPlace& place : model.places)
        if (place.kind != ColourPlace::Kind::BrowserDefault && !model.unplaceable)
            fuzz::require(place.text < texts.size() && place.begin <= place.end &&
                              place.end <= texts[place.text].bytes.size(),
                          "a place lies in its text");
    for (const PageNote& note : model.notes)
        fuzz::require(note.text < texts.size() && note.line >= 1, "a note names its text and line");

    const PageEdits edits = pageEdits(model, texts, entriesOf(texts), colours);
    if (edits.outcome == PageEdits::Outcome::NotWritable) {
        fuzz::require(!edits.why.empty() && edits.edits.empty(), "a refusal says why and edits nothing");
        return 0;
    }
    fuzz::require((edits.outcome == PageEdits::Outcome::Unchanged) == edits.edits.empty(),
                  "unchanged exactly when there are no edits");
    std::vector<std::string> bytes;
    for (std::size_t n = 0; n < texts.size(); ++n) {
        bytes.push_back(applyEdits(texts[n].bytes, edits.edits, n));
        checkBytesKept(texts[n].bytes, bytes[n], edits.edits, n);
    }
    const std::vector<PageText> written{{texts[0].name, texts[0].kind, bytes[0]}, {texts[1].name, texts[1].kind, bytes[1]}};
    const PageModel again = buildPageModel(written, entriesOf(written));
    for (std::size_t slot = 0; slot < 5; ++slot)
        fuzz::require(again.reading.page[slot] == colours[slot], "the page reads back as the colours written");
    fuzz::require(pageEdits(again, written, entriesOf(written), colours).outcome == PageEdits::Outcome::Unchanged,
                  "a page written once needs no second writing");
    return 0;
}
