#include "html/markup_skip.h"

#if defined(__x86_64__)
#include "html/markup_skip_blocks.h"
#endif

namespace tintwell {

bool blockReaderRunsHere(BlockReader reader)
{
#if defined(__x86_64__)
    switch (reader) {
    case BlockReader::Ssse3: return __builtin_cpu_supports("ssse3");
    case BlockReader::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
    case BlockReader::Avx512: return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("pclmul");
    }
#endif
    (void)reader;
    return false;
}

MarkupSkip skipPlainMarkup(BlockReader reader, std::string_view html, std::size_t from)
{
#if defined(__x86_64__)
    if (blockReaderRunsHere(reader)) {
        switch (reader) {
        case BlockReader::Ssse3: return skipPlainMarkupSsse3(html, from);
        case BlockReader::Avx2: return skipPlainMarkupAvx2(html, from);
        case BlockReader::Avx512: return skipPlainMarkupAvx512(html, from);
        }
    }
#endif
    (void)reader;
    return {from, html.size()}; // nothing skipped: the tag scanner reads it all
}

std::size_t findBodyOrStyleTag(BlockReader reader, std::string_view html, std::size_t from)
{
#if defined(__x86_64__)
    if (blockReaderRunsHere(reader)) {
        switch (reader) {
        case BlockReader::Ssse3: return findBodyOrStyleTagSsse3(html, from);
        case BlockReader::Avx2: return findBodyOrStyleTagAvx2(html, from);
        case BlockReader::Avx512: return findBodyOrStyleTagAvx512(html, from);
        }
    }
#endif
    (void)reader;
    (void)html;
    return from;
}

BlockReader widestBlockReader()
{
    static const BlockReader widest = blockReaderRunsHere(BlockReader::Avx512) ? BlockReader::Avx512
                                      : blockReaderRunsHere(BlockReader::Avx2) ? BlockReader::Avx2
                                                                               : BlockReader::Ssse3;
    return widest;
}

} // namespace tintwell
