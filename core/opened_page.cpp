#include "core/opened_page.h"

#include <algorithm>

namespace tintwell {
namespace {

std::vector<SheetPiece> sheetPieces(TextKind kind, std::string_view text)
{
    return kind == TextKind::Html ? htmlSheetPieces(text) : cssImports(text);
}

std::string noteOf(const PageNote& note, const std::vector<SiteFile>& files)
{
    const std::string where = (note.text < files.size() ? files[note.text].name : std::string("the page")) +
                              ", line " + std::to_string(note.line) + ": ";
    switch (note.kind) {
    case PageNote::Kind::OtherSelector:
        return where + "`" + note.what + "` sets colours that Tintwell leaves alone";
    case PageNote::Kind::AtRule:
        return where + "`" + note.what + "` holds colours that Tintwell leaves alone";
    case PageNote::Kind::NestedRule:
        return where + "a rule nested in `" + note.what + "` sets colours that Tintwell leaves alone";
    case PageNote::Kind::SharedVariable:
        return where + "`" + note.what + "` is used by " + std::to_string(note.uses) +
               (note.uses == 1 ? " other declaration" : " other declarations") + " too, which change with it";
    }
    return where + note.what;
}

} // namespace

std::vector<PageText> OpenedPage::texts() const
{
    std::vector<PageText> texts;
    texts.reserve(files.files.size());
    for (const SiteFile& file : files.files)
        texts.push_back(file.text());
    return texts;
}

std::vector<std::string> OpenedPage::notes() const
{
    std::vector<std::string> lines;
    for (const SiteNote& note : files.notes)
        lines.push_back(note.message);
    for (const PageNote& note : model.notes)
        lines.push_back(noteOf(note, files.files));
    return lines;
}

std::shared_ptr<const OpenedPage> readOpenedPage(const std::filesystem::path& path)
{
    auto page = std::make_shared<OpenedPage>();
    page->files = openPageFiles(path, &sheetPieces);
    if (page->files.problem.empty()) {
        const std::vector<PageText> texts = page->texts();
        page->model = buildPageModel(texts, page->files.cascade);
    }
    return page;
}

PageWriting writeColours(const OpenedPage& page, const PageColours& colours)
{
    PageWriting writing;
    const std::vector<PageText> texts = page.texts();
    const PageEdits edits = pageEdits(page.model, texts, page.files.cascade, colours);
    if (edits.outcome == PageEdits::Outcome::NotWritable) {
        writing.why = edits.why;
        return writing;
    }
    std::vector<FileChange> changes;
    for (std::size_t text = 0; text < texts.size(); ++text) {
        const bool touched = std::any_of(edits.edits.begin(), edits.edits.end(),
                                         [&](const TextEdit& edit) { return edit.text == text; });
        if (!touched)
            continue; // its modification time stays
        const SiteFile& file = page.files.files[text];
        changes.push_back({file.realPath, file.identity, applyEdits(file.bytes, edits.edits, text)});
        writing.written.push_back(file.name);
    }
    if (changes.empty()) {
        writing.outcome = PageWriting::Outcome::Unchanged;
        return writing;
    }
    const WriteResult result = writeFiles(changes);
    if (!result.ok()) {
        writing.written.resize(result.replaced);
        writing.why = result.file.string() + ": " + result.reason;
        if (result.replaced > 0)
            writing.outcome = PageWriting::Outcome::PartlyWritten;
        return writing;
    }
    writing.outcome = PageWriting::Outcome::Written;
    return writing;
}

} // namespace tintwell
