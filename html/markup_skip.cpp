#include "html/markup_skip.h"

#include "html/markup_skip_builds.h"

#include <optional>

namespace tintwell {

namespace {

struct ReaderBuild {
    MarkupSkip (*skip)(std::string_view, std::size_t);
    std::size_t (*find)(std::string_view, std::size_t);
};

// The reader's build when the processor runs it.
std::optional<ReaderBuild> buildFor(BlockReader reader)
{
#if defined(__x86_64__)
    switch (reader) {
    case BlockReader::Ssse3:
        if (__builtin_cpu_supports("ssse3"))
            return ReaderBuild{skipPlainMarkupSsse3, findBodyOrStyleTagSsse3};
        break;
    case BlockReader::Avx2:
        // The carry-less multiply is a processor feature of its own, so it is asked for beside
        // AVX2.
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul"))
            return ReaderBuild{skipPlainMarkupAvx2, findBodyOrStyleTagAvx2};
        break;
    case BlockReader::Avx512:
        if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("pclmul"))
            return ReaderBuild{skipPlainMarkupAvx512, findBodyOrStyleTagAvx512};
        break;
    }
#endif
    (void)reader;
    // Also the answer for each reader on processors other than x86-64.
    return std::nullopt;
}

} // namespace

bool blockReaderRunsHere(BlockReader reader) { return buildFor(reader).has_value(); }

MarkupSkip skipPlainMarkup(BlockReader reader, std::string_view html, std::size_t from)
{
    const std::optional<ReaderBuild> build = buildFor(reader);
    return build ? build->skip(html, from) : MarkupSkip{from, html.size()}; // nothing skipped: all tag by tag
}

std::size_t findBodyOrStyleTag(BlockReader reader, std::string_view html, std::size_t from)
{
    const std::optional<ReaderBuild> build = buildFor(reader);
    // Answering "from" claims a tag may start right there, so the caller cannot stop too early.
    return build ? build->find(html, from) : from;
}

BlockReader widestBlockReader()
{
    // Worked out once, on the first call. Ssse3 is the last resort and is not tested, so it may be
    // a reader that does not run here.
    static const BlockReader widest = blockReaderRunsHere(BlockReader::Avx512) ? BlockReader::Avx512
                                      : blockReaderRunsHere(BlockReader::Avx2) ? BlockReader::Avx2
                                                                               : BlockReader::Ssse3;
    return widest;
}

} // namespace tintwell
