// The readers of pasted and opened text: an ordinary page against a floor
// that only lower-cases every byte in one pass, and the time per byte at
// 16 KiB against that at 16 MiB, for the page and each hostile input.
#include "collector.h"
#include "summary_row.h"

#include "html/colour_reading.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

namespace tintwell::bench {
namespace {

constexpr std::size_t kib16 = std::size_t{16} << 10;
constexpr std::size_t mib1 = std::size_t{1} << 20;
constexpr std::size_t mib16 = std::size_t{16} << 20;

std::string filled(std::string text, std::string_view piece, std::size_t bytes)
{
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    text.resize(bytes);
    return text;
}

// A page as people write them: a head with a style sheet, a BODY tag, then
// headings, paragraphs with links and emphasis, lists and a table, over and over.
std::string ordinaryPage(std::size_t bytes)
{
    const std::string head =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Notes on colour</title>\n"
        "<style>\nbody { background-color: #fdf6e3; color: #333; font: 16px/1.5 Georgia, serif; }\n"
        "a:link { color: #268bd2; } a:visited { color: #6c71c4; } a:active { color: #dc322f; }\n"
        "h1, h2 { font-weight: normal; } .note { border-left: 4px solid #ccc; padding: 0 1em; }\n</style>\n"
        "</head>\n<body bgcolor=\"#FDF6E3\" text=\"#333333\" link=\"#268BD2\" vlink=\"#6C71C4\" alink=\"#DC322F\">\n";
    const std::string_view section =
        "<h2 id=\"s\">A section on mixing paints</h2>\n"
        "<p>Painters have mixed their colours by hand for centuries, and the <a href=\"/wiki/Pigment\">pigments</a>"
        " they used were ground from earth, plants and <em>precious stones</em>. A blue made from lapis lazuli cost"
        " more than gold; see <a href=\"https://example.org/ultramarine.html\" title=\"Ultramarine\">ultramarine</a>"
        " for its history.</p>\n<ul class=\"list\">\n<li>Red ochre</li>\n<li>Lead white</li>\n"
        "<li><a href=\"/wiki/Verdigris\">Verdigris</a></li>\n</ul>\n"
        "<table border=1 cellpadding=4><tr><th>Name</th><th>Hex</th></tr><tr><td>Teal</td><td>#008080</td></tr>"
        "</table>\n<p class=\"note\">Screens mix light instead: red, green and blue at full strength give white."
        "</p>\n";
    return filled(head, section, bytes - 16) + "</body></html>\n";
}

std::string input(std::string_view kind, std::size_t bytes)
{
    if (kind == "page")
        return ordinaryPage(bytes);
    if (kind == "text")
        return filled("", "The quick brown fox jumps over the lazy dog. ", bytes);
    if (kind == "binary")
        return filled("", std::string_view("\x00\xFF\x80<!{(\"'\\\xC3\xE2\x82", 13), bytes);
    if (kind == "less_than")
        return filled("", "<", bytes);
    if (kind == "rgb")
        return filled("", "rgb(", bytes);
    if (kind == "open_comment")
        return filled("body{color:red}/*", "a{color:blue}", bytes);
    if (kind == "open_html_comment")
        return filled("<body text=red><!--", "<body bgcolor=blue>", bytes);
    if (kind == "open_string")
        return filled("body{color:red}a{color:\"", "x", bytes);
    if (kind == "open_tag")
        return filled("<body text=red><body bgcolor=\"", "f", bytes);
    if (kind == "deep_blocks")
        return filled("body{color:red}", "a{", bytes);
    return {};
}

constexpr const char* kinds[] = {"page",        "text",    "binary",       "less_than",         "rgb",
                                 "open_comment", "open_html_comment", "open_string", "open_tag", "deep_blocks"};

void lowercase_floor(benchmark::State& state)
{
    const std::string page = ordinaryPage(mib1);
    std::string lower(page.size(), '\0');
    // Through plain pointers, so that the compiler may vectorise the loop as
    // it would any such pass (through the strings' operator[] it cannot).
    const char* in = page.data();
    char* out = lower.data();
    const std::size_t size = page.size();
    for (auto _ : state) {
        for (std::size_t n = 0; n < size; ++n) {
            const char c = in[n];
            out[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(lowercase_floor);

// A pasted text comes from memory, not from the processor's caches: a small
// input is read from one of as many copies as fill 16 MiB, in turn, so that
// both sizes are read from memory and their times per byte compare the
// readers' work, not the caches' sizes.
void read_text(benchmark::State& state, std::string kind, std::size_t bytes)
{
    const std::string text = input(kind, bytes);
    const std::size_t count = std::max<std::size_t>(1, mib16 / bytes);
    const std::vector<std::string> copies(count, text);
    std::size_t next = 0;
    for (auto _ : state) {
        ColourReading reading = readColourText(copies[next]);
        benchmark::DoNotOptimize(reading);
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

std::string sizeName(std::size_t bytes)
{
    return bytes == kib16 ? "16KiB" : bytes == mib1 ? "1MiB" : "16MiB";
}

void registerReads()
{
    benchmark::RegisterBenchmark("read/page/1MiB", read_text, std::string("page"), mib1);
    for (const char* kind : kinds)
        for (std::size_t bytes : {kib16, mib16})
            benchmark::RegisterBenchmark(("read/" + std::string(kind) + "/" + sizeName(bytes)).c_str(), read_text,
                                         std::string(kind), bytes);
}

std::vector<Row> summarise(const Collector& results)
{
    std::vector<Row> rows;
    const Result* floor = results.find("lowercase_floor");
    const Result* page = results.find("read/page/1MiB");
    if (floor == nullptr || !floor->error.empty())
        rows.push_back(failedRow("reader: 1 MiB page", "the lower-casing floor did not run"));
    else if (page == nullptr || !page->error.empty())
        rows.push_back(failedRow("reader: 1 MiB page", page ? page->error : "did not run"));
    else
        rows.push_back(ratioRow("reader: 1 MiB page", page->ns, "lower-case 1 MiB", floor->ns, 2.0));
    for (const char* kind : kinds) {
        const std::string figure = std::string("reader: ") + kind + ", per byte at 16 MiB";
        rows.push_back(perByteRow(results, figure, "read/" + std::string(kind) + "/16KiB", kib16,
                                  "read/" + std::string(kind) + "/16MiB", mib16, 1.2));
    }
    return rows;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    using namespace tintwell::bench;
    registerReads();
    return runBenchmarks(argc, argv, summarise);
}
