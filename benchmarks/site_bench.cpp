// The author's page on disk: opening it with its sheets, per byte at 16 KiB
// against 16 MiB, and writing it back safely against a floor that does the
// least a safe write must (a new file, flushed, renamed over the old one,
// the folder flushed), written as plainly as possible.
#include "collector.h"
#include "summary_row.h"

#include "core/page_files.h"
#include "core/safe_write.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tintwell::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kib16 = std::size_t{16} << 10;
constexpr std::size_t mib1 = std::size_t{1} << 20;
constexpr std::size_t mib16 = std::size_t{16} << 20;
constexpr std::size_t sheetBytes = std::size_t{32} << 10;

// A folder of the run's own beside the other temporary files, on the disk
// pages are kept on here.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tintwell-site-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~BenchFolder()
    {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeWhole(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                   static_cast<std::streamsize>(bytes.size()));
}

// A page `bytes` long whose first line links the sheet, filled with text.
std::string pageOf(std::size_t bytes)
{
    std::string page = "<link rel=stylesheet href=site.css>\n<body bgcolor=\"#FDF6E3\" text=\"#333333\">\n";
    while (page.size() < bytes)
        page += "<p>Screens mix light: red, green and blue at full strength give white.</p>\n";
    page.resize(bytes);
    return page;
}

std::string sheetOf(std::size_t bytes)
{
    std::string sheet = "body { background: #fdf6e3; color: #333333 }\n";
    while (sheet.size() < bytes)
        sheet += "p.note { border-left: 4px solid #cccccc; padding: 0 1em }\n";
    sheet.resize(bytes);
    return sheet;
}

// Only the one link, so that the figure is the files' reading alone.
std::vector<SheetPiece> oneLink(TextKind kind, std::string_view)
{
    if (kind == TextKind::Css)
        return {};
    return {{SheetPiece::Kind::LinkedSheet, 26, 34, "site.css", true, 1}};
}

// A page and its sheet of `bytes` together, half each, as the disk cache holds them.
void site_open(benchmark::State& state, std::size_t bytes)
{
    BenchFolder folder;
    writeWhole(folder.path() / "index.html", pageOf(bytes / 2));
    writeWhole(folder.path() / "site.css", sheetOf(bytes / 2));
    for (auto _ : state) {
        PageFiles page = openPageFiles(folder.path() / "index.html", oneLink);
        if (page.files.size() != 2) {
            state.SkipWithError("the page and its sheet were not both read");
            break;
        }
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The two versions each file alternates between: a few bytes apart, so that
// every write is a change and every file stays the same size.
struct Versions {
    std::string page[2];
    std::string sheet[2];
};

Versions versions()
{
    Versions all;
    all.page[0] = pageOf(mib1);
    all.page[1] = all.page[0];
    all.page[1].replace(all.page[1].find("FDF6E3"), 6, "102030");
    all.sheet[0] = sheetOf(sheetBytes);
    all.sheet[1] = all.sheet[0];
    all.sheet[1].replace(all.sheet[1].find("fdf6e3"), 6, "102030");
    return all;
}

void site_write(benchmark::State& state)
{
    BenchFolder folder;
    const Versions all = versions();
    const fs::path page = folder.path() / "index.html";
    const fs::path sheet = folder.path() / "site.css";
    writeWhole(page, all.page[0]);
    writeWhole(sheet, all.sheet[0]);
    std::size_t next = 1;
    for (auto _ : state) {
        // What the program knows after reading the files, outside the time.
        state.PauseTiming();
        const FileChange changes[] = {{page, readFileBytes(page).identity, all.page[next]},
                                      {sheet, readFileBytes(sheet).identity, all.sheet[next]}};
        state.ResumeTiming();
        const WriteResult result = writeFiles(changes);
        if (!result.ok()) {
            state.SkipWithError(("the write failed: " + result.reason).c_str());
            break;
        }
        next ^= 1;
    }
}
BENCHMARK(site_write)->UseRealTime();

void copySafely(const fs::path& target, const std::string& bytes)
{
    const std::string temporary = target.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        throw std::runtime_error("the floor's write failed");
    ::close(fd);
}

void site_write_floor(benchmark::State& state)
{
    BenchFolder folder;
    const Versions all = versions();
    const fs::path page = folder.path() / "index.html";
    const fs::path sheet = folder.path() / "site.css";
    writeWhole(page, all.page[0]);
    writeWhole(sheet, all.sheet[0]);
    std::size_t next = 1;
    for (auto _ : state) {
        // The same pause as the write's, so that both pay for it.
        state.PauseTiming();
        state.ResumeTiming();
        copySafely(page, all.page[next]);
        copySafely(sheet, all.sheet[next]);
        if (::rename((page.string() + ".new").c_str(), page.c_str()) != 0 ||
            ::rename((sheet.string() + ".new").c_str(), sheet.c_str()) != 0) {
            state.SkipWithError("the floor's rename failed");
            break;
        }
        const int dir = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
        next ^= 1;
    }
}
BENCHMARK(site_write_floor)->UseRealTime();

void registerOpens()
{
    benchmark::RegisterBenchmark("site_open/16KiB", site_open, kib16);
    benchmark::RegisterBenchmark("site_open/16MiB", site_open, mib16);
}

std::vector<Row> summarise(const Collector& results)
{
    std::vector<Row> rows;
    const Result* floor = results.find("site_write_floor");
    const Result* write = results.find("site_write");
    const std::string writeFigure = "site: write a 1 MiB page and its sheet";
    if (floor == nullptr || !floor->error.empty())
        rows.push_back(failedRow(writeFigure, "the safe copy floor did not run"));
    else if (write == nullptr || !write->error.empty())
        rows.push_back(failedRow(writeFigure, write ? write->error : "did not run"));
    else
        rows.push_back(ratioRow(writeFigure, write->ns, "safe copy", floor->ns, 2.0));

    const std::string openFigure = "site: open a page and its sheet, per byte at 16 MiB";
    rows.push_back(perByteRow(results, openFigure, "site_open/16KiB", kib16, "site_open/16MiB", mib16, 1.2));
    return rows;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    using namespace tintwell::bench;
    registerOpens();
    return runBenchmarks(argc, argv, summarise);
}
