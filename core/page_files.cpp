/*
 * Reads a page and the local style sheets it refers to, and lists their text ranges in cascade
 * order. The page comes first, then its references decide the site folder, and only then are
 * sheets followed, since each address is checked against that folder. follow() decides whether a
 * reference may be read, find() remembers the answers, lookUp() goes to the disk, and apply() puts
 * a sheet after its imports. Trouble with the page ends the reading, while trouble with a sheet
 * becomes a note and the rest goes on.
 */
#include "core/page_files.h"

#include "core/sheet_address.h"
#include "core/site_folder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

namespace tintwell {
namespace fs = std::filesystem;
namespace {

bool isCssName(const fs::path& path)
{
    std::string extension = path.extension().string();
    // Lowers ASCII letters alone, so the answer does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".css";
}

// A URL from a hostile page is shown in a note, but never at any length.
std::string shownUrl(std::string_view url)
{
    constexpr std::size_t most = 200;
    std::string shown;
    // The 5 spare bytes are for two quotes and the three dots of a cut URL.
    shown.reserve(most + 5);
    shown += '"';
    shown.append(url.substr(0, most));
    if (url.size() > most)
        shown += "...";
    shown += '"';
    return shown;
}

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::vector<SheetPiece> importsIn(const SheetFinder& finder, std::string_view css)
{
    std::vector<SheetPiece> imports = finder(TextKind::Css, css);
    std::erase_if(imports, [](const SheetPiece& piece) { return piece.kind != SheetPiece::Kind::Import; });
    return imports;
}

// Both halves matter to the substr() on a <style> element: the first keeps end - begin from
// wrapping, the second keeps begin inside the page.
bool validRange(const SheetPiece& piece, std::size_t size) { return piece.begin <= piece.end && piece.end <= size; }

// Serves one read() only, as the result is moved out at the end and the counters are not reset.
// result_.files and imports_ grow together and share their indexes, with the page at 0.
class PageReader {
public:
    explicit PageReader(const SheetFinder& finder) : finder_(finder) {}

    PageFiles read(const fs::path& page)
    {
        if (!readPage(page))
            return std::move(result_);
        if (result_.files[0].kind == TextKind::Css) {
            result_.siteFolder = siteFolderFor(result_.files[0].path.parent_path(), linkedFiles(imports_[0]), home_);
            startSite();
            apply(0, 0);
        } else {
            readHtmlPage();
        }
        return std::move(result_);
    }

private:
    // What a file's links lead to; a failure is kept, so that each reference
    // to it gets its note without reading it again.
    struct Lookup {
        // Empty together with an empty `why` means that the byte budget was already spent, which
        // follow() passes over without a note.
        std::optional<std::size_t> index;
        NoteReason reason = NoteReason::Unreadable;
        ReadProblem problem = ReadProblem::None;
        std::string why;
    };

    bool readPage(const fs::path& page)
    {
        home_ = homeFolder();
        std::error_code error;
        // Two paths are kept: `user` is absolute but keeps the names of symbolic links, and `real`
        // has them resolved. Sheet addresses are resolved from the first, while reading uses the
        // second.
        const fs::path user = fs::absolute(page, error).lexically_normal();
        fs::path real;
        if (!error)
            real = fs::canonical(user, error);
        if (error) {
            result_.pageProblem = readProblemOfError(error.value());
            result_.problem = reasonOfError(error.value());
            return false;
        }
        FileBytes bytes = readFileBytes(real);
        if (bytes.problem != ReadProblem::None) {
            result_.pageProblem = bytes.problem;
            result_.problem = std::move(bytes.reason);
            return false;
        }
        // The name the user gave decides, not the link's target: page.css linking to data.txt is
        // read as CSS. Every name without a .css ending counts as HTML.
        const TextKind kind = isCssName(user) ? TextKind::Css : TextKind::Html;
        totalBytes_ = bytes.bytes.size();
        result_.files.push_back({user, real, user.filename().string(), kind, std::move(bytes.bytes), bytes.identity});
        imports_.push_back(kind == TextKind::Css ? importsIn(finder_, result_.files[0].bytes)
                                                 : std::vector<SheetPiece>{});
        chain_.push_back(0);
        return true;
    }

    void readHtmlPage()
    {
        // This view is used only in the first loop below. follow() can add to result_.files, which
        // may move the page's string and leave the view dangling.
        const std::string_view page = result_.files[0].bytes;
        std::vector<SheetPiece> pieces = finder_(TextKind::Html, page);
        std::erase_if(pieces, [&](const SheetPiece& piece) {
            return piece.kind == SheetPiece::Kind::Import || !validRange(piece, page.size());
        });
        // A <style> element's own imports, found once: they widen the site folder as links do.
        std::vector<std::vector<SheetPiece>> styleImports(pieces.size());
        std::vector<SheetPiece> references;
        for (std::size_t n = 0; n < pieces.size(); ++n) {
            if (pieces[n].kind == SheetPiece::Kind::StyleElement) {
                if (pieces[n].forScreen) {
                    styleImports[n] = importsIn(finder_, page.substr(pieces[n].begin, pieces[n].end - pieces[n].begin));
                    references.insert(references.end(), styleImports[n].begin(), styleImports[n].end());
                }
            } else {
                references.push_back(pieces[n]);
            }
        }
        // The references of both links and <style> imports must be gathered before this call, as
        // follow() measures every address against the folder chosen here.
        result_.siteFolder = siteFolderFor(result_.files[0].path.parent_path(), linkedFiles(references), home_);
        startSite();

        for (std::size_t n = 0; n < pieces.size(); ++n) {
            const SheetPiece& piece = pieces[n];
            if (piece.kind == SheetPiece::Kind::LinkedSheet) {
                if (const auto sheet = follow(0, piece, 0))
                    apply(*sheet, 0);
                continue;
            }
            if (!piece.forScreen) {
                addNote(NoteReason::NotForScreen, 0, piece, {}, "a <style> element is not for the screen and is left out");
                continue;
            }
            // These imports count as depth 1, like those of a linked sheet, which is itself at
            // depth 0. They go into the cascade before the element's own range.
            for (const SheetPiece& import : styleImports[n])
                if (const auto sheet = follow(0, import, 1))
                    apply(*sheet, 1);
            result_.cascade.push_back({0, piece.begin, piece.end});
        }
    }

    // The local files the page's references lead to, to decide the site folder by.
    std::vector<fs::path> linkedFiles(const std::vector<SheetPiece>& references) const
    {
        std::vector<fs::path> files;
        const fs::path folder = result_.files[0].path.parent_path();
        for (const SheetPiece& piece : references) {
            if (!piece.forScreen)
                continue;
            SheetAddress address = resolveSheetAddress(piece.url, folder);
            if (address.kind == SheetAddress::Kind::LocalFile)
                files.push_back(std::move(address.path));
            // Caps the paths collected, so a page with a huge number of links does not make this
            // list grow without end.
            if (files.size() == mostSheetReferences)
                break;
        }
        return files;
    }

    // Runs once siteFolder is set and before any sheet is followed: lookUp() needs realSite_, and
    // notes need the page's name, which until now is the bare file name.
    void startSite()
    {
        std::error_code error;
        realSite_ = fs::canonical(result_.siteFolder, error);
        SiteFile& page = result_.files[0];
        page.name = pathInside(page.path, result_.siteFolder).value_or(page.path.filename()).generic_string();
    }

    // A sheet in the cascade: its imports first, each with its own imports
    // before it, then the sheet itself.
    void apply(std::size_t sheet, int depth)
    {
        // The chain holds the sheets now being applied. If a.css imports b.css and b.css imports
        // a.css, the second a.css is found in the chain and gets a Cycle note, and the cascade is
        // b.css, then a.css. Popping afterwards lets a sheet be applied again from elsewhere.
        chain_.push_back(sheet);
        // By index and by copy: reading an import adds files, which moves these.
        for (std::size_t n = 0; n < imports_[sheet].size(); ++n) {
            const SheetPiece import = imports_[sheet][n];
            if (const auto child = follow(sheet, import, depth + 1))
                apply(*child, depth + 1);
        }
        chain_.pop_back();
        result_.cascade.push_back({sheet, 0, result_.files[sheet].bytes.size()});
    }

    // The file a reference leads to, read if it was not yet; none, with a
    // note, when it is not to be read.
    std::optional<std::size_t> follow(std::size_t from, const SheetPiece& piece, int depth)
    {
        // Every reference counts, even one that is refused below or leads to a file already read.
        // The note is added at the first one over the limit and not again.
        if (++references_ > mostSheetReferences) {
            if (references_ == mostSheetReferences + 1)
                addNote(NoteReason::TooManySheets, from, piece, {},
                        "the page refers to more than " + std::to_string(mostSheetReferences) +
                            " style sheets; the rest are left out");
            return std::nullopt;
        }
        const std::string url = shownUrl(piece.url);
        if (!piece.forScreen) {
            addNote(NoteReason::NotForScreen, from, piece, {}, url + " is not for the screen and is left out");
            return std::nullopt;
        }
        const SheetAddress address = resolveSheetAddress(piece.url, result_.files[from].path.parent_path());
        switch (address.kind) {
        case SheetAddress::Kind::Remote:
            addNote(NoteReason::Remote, from, piece, {},
                    url + " is on the web and is never fetched; its rules may still change what a browser shows");
            return std::nullopt;
        case SheetAddress::Kind::NotAFile:
            addNote(NoteReason::NotAFile, from, piece, {}, url + " is not a file on this computer and is not read");
            return std::nullopt;
        case SheetAddress::Kind::None:
            addNote(NoteReason::NoAddress, from, piece, {}, "a style sheet reference " + url + " leads to no file");
            return std::nullopt;
        case SheetAddress::Kind::LocalFile: break;
        }
        // Tests the address as written, before anything is looked up on disk; lookUp() repeats the
        // test on the path with its links resolved.
        const std::optional<fs::path> inside = pathInside(address.path, result_.siteFolder);
        if (!inside) {
            addNote(NoteReason::OutsideSite, from, piece, address.path.string(),
                    address.path.string() + " is outside the site folder " + result_.siteFolder.string() +
                        " and is not read");
            return std::nullopt;
        }
        const std::string name = inside->generic_string();
        if (hasHiddenPart(*inside)) {
            addNote(NoteReason::Hidden, from, piece, name, name + " is hidden, or in a hidden folder, and is not read");
            return std::nullopt;
        }
        // A sheet at exactly mostImportDepth is still read; the first one below it is not.
        if (depth > mostImportDepth) {
            addNote(NoteReason::TooDeep, from, piece, name,
                    name + " is imported more than " + std::to_string(mostImportDepth) + " deep and is not read");
            return std::nullopt;
        }
        const Lookup lookup = find(address.path, name);
        if (!lookup.index) {
            if (!lookup.why.empty()) {
                addNote(lookup.reason, from, piece, name, lookup.why);
                result_.notes.back().readProblem = lookup.problem;
            }
            return std::nullopt;
        }
        // Checked here and not in lookUp(), because the answer depends on the current chain, while
        // a Lookup is kept and used again for other references.
        if (std::find(chain_.begin(), chain_.end(), *lookup.index) != chain_.end()) {
            addNote(NoteReason::Cycle, from, piece, name,
                    name + " leads back to a file on its own way here and is not read again there");
            return std::nullopt;
        }
        return lookup.index;
    }

    Lookup find(const fs::path& user, const std::string& name)
    {
        if (const auto known = byPath_.find(user); known != byPath_.end())
            return known->second;
        Lookup lookup = lookUp(user, name);
        // Once the files are full, what was not read stays unread without a note each.
        if (!full_ || lookup.index)
            byPath_.emplace(user, lookup);
        return lookup;
    }

    Lookup lookUp(const fs::path& user, const std::string& name)
    {
        std::error_code error;
        // The resolved path is tested against the resolved site folder, so a link inside the site
        // cannot bring in a file from elsewhere.
        const fs::path real = fs::canonical(user, error);
        if (error)
            return {std::nullopt, NoteReason::Unreadable, readProblemOfError(error.value()),
                    name + " is not read: " + reasonOfError(error.value())};
        const std::optional<fs::path> inside = pathInside(real, realSite_);
        if (!inside || hasHiddenPart(*inside))
            return {std::nullopt, NoteReason::LinkLeavesSite, ReadProblem::None,
                    name + " leads through a symbolic link outside the site folder, or into a hidden folder, "
                           "and is not read"};
        // Different paths to the same file share one index, so its bytes count once. This comes
        // before the test of full_, so files already read can still be used after the budget is
        // spent.
        if (const auto known = byRealPath_.find(real); known != byRealPath_.end())
            return {known->second, NoteReason::Unreadable, ReadProblem::None, {}};
        if (full_)
            return {};
        FileBytes bytes = readFileBytes(real);
        if (bytes.problem != ReadProblem::None)
            return {std::nullopt, NoteReason::Unreadable, bytes.problem, name + " is not read: " + bytes.reason};
        // The subtraction cannot wrap: the page is at most mostFileBytes, and each sheet is added
        // only after passing this test. With 10 MiB taken, a sheet of 6 MiB still fits, and one
        // byte more sets full_.
        if (bytes.bytes.size() > mostFileBytes - totalBytes_) {
            full_ = true;
            return {std::nullopt, NoteReason::TotalTooLarge, ReadProblem::None,
                    name + " is not read: the page's files together would be larger than " +
                        mebibytes(mostFileBytes) + ", so no more are read"};
        }
        totalBytes_ += bytes.bytes.size();
        const std::size_t index = result_.files.size();
        result_.files.push_back({user, real, name, TextKind::Css, std::move(bytes.bytes), bytes.identity});
        // Must follow the push to files at once, so that imports_[index] belongs to the same file.
        imports_.push_back(importsIn(finder_, result_.files[index].bytes));
        byRealPath_.emplace(real, index);
        return {index, NoteReason::Unreadable, ReadProblem::None, {}};
    }

    void addNote(NoteReason reason, std::size_t from, const SheetPiece& piece, std::string target, std::string what)
    {
        SiteNote note;
        note.reason = reason;
        note.from = from;
        note.line = piece.line;
        note.url = piece.url;
        note.target = std::move(target);
        note.message = result_.files[from].name + ", line " + std::to_string(piece.line) + ": " + what;
        result_.notes.push_back(std::move(note));
    }

    // Held by reference, so the finder must outlive the reader; openPageFiles() uses both within a
    // single call.
    const SheetFinder& finder_;
    PageFiles result_;
    fs::path home_;
    fs::path realSite_;
    std::vector<std::vector<SheetPiece>> imports_; // each file's imports, by index
    // Keyed by the path before links are resolved, and holds failures as well as files read.
    std::map<fs::path, Lookup> byPath_;
    std::map<fs::path, std::size_t> byRealPath_;
    std::vector<std::size_t> chain_; // the files on the way to the one being applied
    std::size_t references_ = 0;
    std::size_t totalBytes_ = 0;
    // Once set it stays set: even a small sheet that would still fit is then left unread.
    bool full_ = false;
};

} // namespace

PageFiles openPageFiles(const fs::path& page, const SheetFinder& finder)
{
    return PageReader(finder).read(page);
}

} // namespace tintwell
