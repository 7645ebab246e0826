#pragma once

#include <cstddef>
#include <string_view>

namespace tintwell {

// Most of a page is text and tags that say nothing of its colours. The
// skipper reads them 64 bytes at a time and hands the tag-by-tag scanner
// only what may matter: the tag scanner goes on at resumeAt, which is never
// inside markup, and reads tag by tag at least up to scanUntil.
struct MarkupSkip {
    std::size_t resumeAt;
    std::size_t scanUntil;
};

// One build of the block reader for each instruction set. Pages are read
// with the widest the processor has; the tests hold each to the tag scanner.
enum class BlockReader { Ssse3, Avx2, Avx512 };
bool blockReaderRunsHere(BlockReader reader);
BlockReader widestBlockReader();

// A reader that does not run here skips nothing.
MarkupSkip skipPlainMarkup(BlockReader reader, std::string_view html, std::size_t from);

// Where a BODY or STYLE tag may start from "from" on ('<' then "bo" or
// "sty" in any case, wherever it stands), or npos: past the last of them,
// nothing more can add to what a page holds for its colours. A reader that
// does not run here answers "from".
std::size_t findBodyOrStyleTag(BlockReader reader, std::string_view html, std::size_t from);

} // namespace tintwell
