/*
 * Joins the files of an opened page with the model of its colours, words what was left alone, and
 * writes new colours back. readOpenedPage() reads the files first and then builds the model from
 * their texts and cascade; writeColours() gets edits from that model, gathers them by file and
 * hands whole new contents to writeFiles(). A text number in a note or an edit is an index into
 * files.files, so that list must keep the order it had when the model was built.
 */
#include "core/opened_page.h"

#include <algorithm>

namespace tintwell {
namespace {

std::vector<SheetPiece> sheetPieces(TextKind kind, std::string_view text)
{
    return kind == TextKind::Html ? htmlSheetPieces(text) : cssImports(text);
}

// How many lines of a file's rules a note names before it counts the rest.
constexpr std::size_t linesNamed = 3;
// How many notes of the files themselves (remote sheets, hidden files) are
// told one by one; a page with more has them counted.
constexpr std::size_t siteNotesTold = 4;

std::string fileName(std::size_t text, const std::vector<SiteFile>& files)
{
    return text < files.size() ? files[text].name : std::string("the page");
}

std::string linesOf(const std::vector<const PageNote*>& notes)
{
    std::string lines = notes.size() == 1 ? "line " : "lines ";
    const std::size_t named = std::min(notes.size(), linesNamed);
    for (std::size_t n = 0; n < named; ++n) {
        if (n > 0)
            lines += n + 1 == named && notes.size() == named ? " and " : ", ";
        lines += std::to_string(notes[n]->line);
    }
    if (notes.size() > named)
        lines += " and " + std::to_string(notes.size() - named) + " more";
    return lines;
}

// One line for each file and kind: a real page has rules for its other
// elements by the dozen, and a note of one line each would hide the rest.
void addLeftAlone(std::vector<std::string>& lines, const std::vector<SiteFile>& files,
                  const std::vector<const PageNote*>& group)
{
    if (group.empty())
        return;
    const PageNote& first = *group.front();
    std::string line = fileName(first.text, files) + ", " + linesOf(group) + ": `" + first.what + "`";
    // The first note's text stands for the group and the rest are counted: three rules starting
    // with h1 give "`h1` and 2 other rules", two give "`h1` and 1 other rule".
    if (group.size() > 1) {
        const char* what = first.kind == PageNote::Kind::AtRule ? " other block" : " other rule";
        line += " and " + std::to_string(group.size() - 1) + what + (group.size() == 2 ? "" : "s");
    }
    switch (first.kind) {
    case PageNote::Kind::AtRule:
        line += group.size() == 1 ? " holds colours" : " hold colours";
        break;
    case PageNote::Kind::NestedRule:
        line += " nest rules that set colours";
        break;
    default:
        line += group.size() == 1 ? " sets colours" : " set colours";
        break;
    }
    lines.push_back(line + " that Tintwell leaves alone");
}

} // namespace

// Entry n belongs to files.files[n]; writeColours() relies on this when it uses one index for both
// lists.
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
    for (std::size_t n = 0; n < files.notes.size() && n < siteNotesTold; ++n)
        lines.push_back(files.notes[n].message);
    if (files.notes.size() > siteNotesTold)
        lines.push_back(std::to_string(files.notes.size() - siteNotesTold) +
                        " more style sheets are not read, for the same kinds of reasons");
    // In the order met: each file's rules for other elements, then its at-rules, then its nested rules.
    for (std::size_t text = 0; text < files.files.size(); ++text)
        for (const PageNote::Kind kind :
             {PageNote::Kind::OtherSelector, PageNote::Kind::AtRule, PageNote::Kind::NestedRule}) {
            std::vector<const PageNote*> group;
            for (const PageNote& note : model.notes)
                if (note.text == text && note.kind == kind)
                    group.push_back(&note);
            addLeftAlone(lines, files.files, group);
        }
    for (const PageNote& note : model.notes)
        if (note.kind == PageNote::Kind::SharedVariable)
            lines.push_back(fileName(note.text, files.files) + ", line " + std::to_string(note.line) + ": `" +
                            note.what + "` is used by " + std::to_string(note.uses) +
                            (note.uses == 1 ? " other declaration" : " other declarations") +
                            " too, which change with it");
    return lines;
}

std::shared_ptr<const OpenedPage> readOpenedPage(const std::filesystem::path& path)
{
    auto page = std::make_shared<OpenedPage>();
    page->files = openPageFiles(path, &sheetPieces);
    // When the page could not be read, the model stays empty and files.problem tells the caller
    // why.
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
    // The outcome is not set here because a new PageWriting starts out as Refused.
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
        // Edits of one file are applied together to the bytes as they were read, so their offsets
        // still fit. The identity from that reading goes along for the check against the file on
        // disk.
        changes.push_back({file.realPath, file.identity, applyEdits(file.bytes, edits.edits, text)});
        writing.written.push_back(file.name);
    }
    if (changes.empty()) {
        writing.outcome = PageWriting::Outcome::Unchanged;
        return writing;
    }
    const WriteResult result = writeFiles(changes);
    if (!result.ok()) {
        // The names were added in the order of `changes`, so cutting the list leaves the files
        // already replaced. If the second of three files fails, one name stays and the outcome is
        // PartlyWritten; if the first fails, the list is empty and the outcome stays Refused.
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
