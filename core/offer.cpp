/*
 * Turns one offer into one reading by trying its sources in a fixed order. An open with files goes
 * straight to the page reader; otherwise the first file with a page name decides alone, and text,
 * then application/x-color, is tried only when there is no such file. A refusal travels in the
 * result as a problem with its reason, which describe() words for the user.
 */
#include "core/offer.h"

#include <algorithm>
#include <cctype>

namespace tintwell {
namespace {

OfferReading fromFile(const std::filesystem::path& path)
{
    FileBytes file = readFileBytes(path);
    OfferReading read;
    read.file = path;
    read.problem = file.problem;
    read.reason = std::move(file.reason);
    if (!read.refused())
        read.reading = readColourText(file.bytes);
    return read;
}

OfferReading opened(const std::filesystem::path& path)
{
    OfferReading read;
    read.file = path;
    read.page = readOpenedPage(path);
    if (!read.page->files.problem.empty()) {
        read.problem = read.page->files.pageProblem;
        read.reason = read.page->files.problem;
        // The reason is copied out above first, because it lives in the page that is dropped here.
        read.page.reset();
        return read;
    }
    read.reading = read.page->model.reading;
    return read;
}

} // namespace

bool isPageFileName(const std::filesystem::path& path)
{
    std::string suffix = path.extension().string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == ".html" || suffix == ".htm" || suffix == ".css";
}

OfferReading readOffer(const Offer& offer)
{
    if (offer.kind == Offer::Kind::Open && !offer.files.empty())
        return opened(offer.files.front());
    for (const std::filesystem::path& path : offer.files)
        if (isPageFileName(path))
            return fromFile(path);

    OfferReading read;
    if (offer.text) {
        if (offer.text->size() > mostFileBytes) {
            read.problem = ReadProblem::TooLarge;
            read.reason = "it is more than 16 MiB of text";
            return read;
        }
        read.reading = readColourText(*offer.text);
        // Text that names no colour falls through to xColor; without one, this empty reading is
        // what the caller gets.
        if (read.reading.kind != ReadKind::Nothing)
            return read;
    }
    if (offer.xColor)
        read.reading = readXColor(*offer.xColor);
    return read;
}

std::string describe(const OfferReading& read)
{
    if (read.refused())
        return read.reason + "; nothing changes";
    std::string text = describe(read.reading);
    if (read.page)
        for (const std::string& line : read.page->notes())
            text += line + "\n";
    // Strips every trailing newline, so the result ends with its last line's text.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace tintwell
