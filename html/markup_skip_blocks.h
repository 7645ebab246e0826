#pragma once

// The block reader behind skipPlainMarkup and findBodyOrStyleTag, written
// once for any ByteClasses. Each instruction set's source file instantiates
// it with its own, in its own unnamed namespace.
//
// A block passes when it holds only text and tags that set nothing: tags
// whose names can be none the tag scanner acts on, whose '>' is found
// without reading their attributes, and whose quoted values open the plain
// way (name="), so that no '>' in them is taken for the tag's end. Anything
// else, even where a browser would find it harmless, goes to the tag scanner:
// this reader must never decide what that scanner would decide otherwise.

#include "html/markup_skip.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <x86intrin.h>

namespace tintwell {
namespace {

constexpr std::size_t blockBytes = 64;

#if defined(__PCLMUL__)
// Each bit the XOR of itself and every bit below it: one carry-less multiply
// by all ones.
inline std::uint64_t prefixXorByCarrylessMultiply(std::uint64_t bits)
{
    const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(bits)), _mm_set1_epi8(-1), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}
#endif

// Inside-tag bits for a block where '>' also stands in text: each tag runs
// from its '<' to the first '>' after it. None when a tag starts inside
// another, which the tag scanner must sort out.
inline std::optional<std::uint64_t> tagsOneByOne(std::uint64_t starts, std::uint64_t ends, bool inTag)
{
    std::uint64_t opened = inTag ? 1u : 0u, closed = 0;
    bool in = inTag;
    for (std::uint64_t events = starts | ends; events != 0; events &= events - 1) {
        const std::uint64_t bit = events & (~events + 1);
        if ((starts & bit) != 0) {
            if (in)
                return std::nullopt;
            in = true;
            opened |= bit;
        } else if (in) {
            in = false;
            closed |= bit;
        }
    }
    // Each tag's bits from its '<' up to its '>'; one still open runs to bit 63.
    return closed - opened;
}

// Two tables of 16 entries, for a byte's low and for its high half.
struct NibbleTables {
    unsigned char low[16];
    unsigned char high[16];
};

// What each instruction set's build gives the block reader: the 64 bytes
// from a place on, and its answers to questions about them, one bit per byte
// (bit n for byte n).
template <class Bytes>
concept ByteClasses = std::copyable<Bytes> && requires(const Bytes bytes, const char* at, char c, unsigned char classes,
                                                        const NibbleTables& tables, std::uint64_t bits) {
    { Bytes::load(at) } -> std::same_as<Bytes>;
    // Bytes equal to c.
    { bytes.is(c) } -> std::same_as<std::uint64_t>;
    // Bytes from the first to the second, compared unsigned.
    { bytes.within(c, c) } -> std::same_as<std::uint64_t>;
    // ASCII letters lower-cased; other bytes changed too, but never into a letter.
    { bytes.folded() } -> std::same_as<Bytes>;
    // Each byte's entries by its low and by its high half, ANDed.
    { bytes.lookup(tables) } -> std::same_as<Bytes>;
    // Bytes with any of these bits set.
    { bytes.hasAny(classes) } -> std::same_as<std::uint64_t>;
    // Bytes that share a bit with the other's byte in the same place.
    { bytes.sharesBits(bytes) } -> std::same_as<std::uint64_t>;
    // Each bit the XOR of itself and every bit below it.
    { Bytes::prefixXor(bits) } -> std::same_as<std::uint64_t>;
};

// Byte tables for ByteClasses::lookup, by low and by high half: a start tag's
// first letter gives one bit for b, s, t, x, i, n, p; the letter after it
// the bits of the first letters it may follow in body, style, script, title,
// textarea, xmp, iframe, noembed, noframes, noscript or plaintext. A few
// other pairs come out too (<sd, <ss, <str); the tag scanner's own test
// sorts them out.
constexpr unsigned char bitB = 1, bitS = 2, bitT = 4, bitX = 8, bitI = 16, bitN = 32, bitP = 64;
constexpr NibbleTables firstLetters = {
    {bitP, 0, bitB, bitS, bitT, 0, 0, 0, bitX, bitI, 0, 0, 0, 0, bitN, 0},
    {0, 0, 0, 0, 0, 0, bitB | bitI | bitN, bitS | bitT | bitX | bitP, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr NibbleTables secondLetters = {
    {0, 0, 0, bitS, bitS, bitT, bitI, 0, 0, bitT, 0, 0, bitP, bitX, 0, bitB | bitN},
    {0, 0, 0, 0, 0, 0, bitS | bitT | bitI | bitP | bitX | bitB | bitN, bitS, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The bytes that shape a tag, one bit each, white space in two.
constexpr unsigned char isLt = 1, isGt = 2, isDq = 4, isSq = 8, isEq = 16, isSlash = 32, isControlSpace = 64,
                        isSpace = 128;
constexpr NibbleTables tagBytes = {
    {isSpace, 0, isDq, 0, 0, 0, 0, isSq, 0, isControlSpace, isControlSpace, 0, isLt | isControlSpace,
     isEq | isControlSpace, isGt, isSlash},
    {isControlSpace, 0, isDq | isSq | isSlash | isSpace, isLt | isGt | isEq, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Whether the start tag whose name begins at name is one the tag scanner
// acts on, as far as its first letters tell.
inline bool tellingName(const char* name)
{
    const auto lower = [name](int n) { return static_cast<char>(name[n] | 0x20); };
    switch (lower(0)) {
    case 'b': return lower(1) == 'o';
    case 's': return lower(1) == 'c' || (lower(1) == 't' && lower(2) == 'y');
    case 't': return lower(1) == 'i' || lower(1) == 'e';
    case 'x': return lower(1) == 'm';
    case 'i': return lower(1) == 'f';
    case 'n': return lower(1) == 'o';
    case 'p': return lower(1) == 'l';
    default: return false;
    }
}

// One block's bytes by what they are to a tag, one bit per byte, from the
// block's own bytes and what the blocks before it left.
struct BlockClasses {
    std::uint64_t oddMarkup;        // '<' of comments, declarations and odd end tags
    std::uint64_t maybeTelling;     // start tags whose first letters may name one the tag scanner acts on
    bool tagsNest;                  // a tag starts inside another
    std::uint64_t tagStarts;        // '<' of start and end tags
    std::uint64_t inside;           // in a tag, from its '<' up to its '>'
    std::uint64_t quoted;           // in a tag's double quotes, from the opening one up to the closing one
    std::uint64_t doubleQuotes;     // in tags
    std::uint64_t singleQuotes;     // anywhere
    std::uint64_t space;
    std::uint64_t nameChar;         // neither markup nor white space
    std::uint64_t valueEquals;      // '=' right after an attribute name that follows white space
    std::uint64_t tagEquals;        // '=' in a tag
    std::uint64_t afterValueEquals; // right after a valueEquals, the last block's too
    std::uint64_t afterTagEquals;   // right after a tagEquals, the last block's too
    unsigned char nameRunGoesOn;    // a name that follows white space runs on past the block's end
};

// What the skipper knows at a block's start.
struct SkipState {
    std::size_t known;   // never inside markup: the tag scanner may go on here
    std::size_t openTag; // the '<' of a tag still open at a block's end
    bool inTag = false, inQuote = false;
    unsigned char nameRunGoesOn = 0;
    // The last block's last byte, as bit 0.
    std::uint64_t spaceBefore = 0, nameCharBefore = 0, valueEqualsBefore = 0, tagEqualsBefore = 0;

    void carry(const BlockClasses& block, std::size_t at)
    {
        inTag = (block.inside >> 63) != 0;
        inQuote = (block.quoted >> 63) != 0;
        nameRunGoesOn = block.nameRunGoesOn;
        spaceBefore = block.space >> 63;
        nameCharBefore = block.nameChar >> 63;
        valueEqualsBefore = block.valueEquals >> 63;
        tagEqualsBefore = block.tagEquals >> 63;
        if (inTag && block.tagStarts != 0)
            openTag = at + 63 - static_cast<std::size_t>(__builtin_clzll(block.tagStarts));
        known = inTag ? openTag : at + blockBytes;
    }
};

// The classes of the block at text; it reads three bytes past the block.
template <ByteClasses Bytes>
BlockClasses classify(const char* text, const SkipState& before)
{
    const Bytes here = Bytes::load(text);
    const Bytes next = Bytes::load(text + 1);
    const Bytes afterNext = Bytes::load(text + 2);
    const Bytes nextFolded = next.folded(), afterNextFolded = afterNext.folded();

    const Bytes shape = here.lookup(tagBytes);
    const std::uint64_t lt = shape.hasAny(isLt), gt = shape.hasAny(isGt);
    const std::uint64_t letterNext = nextFolded.within('a', 'z');
    const std::uint64_t letterAfterNext = afterNextFolded.within('a', 'z');
    const std::uint64_t slashNext = next.is('/');
    const std::uint64_t startTags = lt & letterNext;
    const std::uint64_t tagStarts = startTags | (lt & slashNext & letterAfterNext);

    // Double quotes in tags pair up; a value may hold single quotes. Both
    // ways the block may begin are worked out before the last block's end
    // is known, so that one block need not wait for the other.
    const std::uint64_t anyDq = shape.hasAny(isDq);
    const std::uint64_t tagsIfOutside = Bytes::prefixXor(tagStarts | gt);
    const std::uint64_t quotesIfOutside = Bytes::prefixXor(anyDq & tagsIfOutside);
    const std::uint64_t quotesIfInside = Bytes::prefixXor(anyDq) ^ quotesIfOutside;
    std::uint64_t inside = before.inTag ? ~tagsIfOutside : tagsIfOutside;
    std::uint64_t quotes = before.inTag ? quotesIfInside : quotesIfOutside;
    bool tagsNest = false;
    if (((tagStarts & ~inside) | (gt & inside)) != 0) {
        const std::optional<std::uint64_t> oneByOne = tagsOneByOne(tagStarts, gt, before.inTag);
        tagsNest = !oneByOne;
        inside = oneByOne.value_or(inside);
        quotes = Bytes::prefixXor(anyDq & inside);
    }

    // An opening quote is to follow the '=' of an attribute name that
    // follows white space. "a= b" makes b a value, and a quote after it no
    // opening quote, so white space after a tag's '=' counts too.
    const std::uint64_t space = shape.hasAny(isControlSpace | isSpace), eq = shape.hasAny(isEq);
    const std::uint64_t nameChar = ~shape.hasAny(0xFF);
    const std::uint64_t nameStarts =
        nameChar & ~((nameChar << 1) | before.nameCharBefore) & ((space << 1) | before.spaceBefore);
    // Adding a run's first bit to the run carries past its end.
    unsigned long long sum = 0;
    const unsigned char carriedOut = _addcarry_u64(before.nameRunGoesOn, nameChar, nameStarts, &sum);
    const std::uint64_t valueEquals = eq & sum & ~nameChar;
    const std::uint64_t tagEquals = eq & inside;
    return {
        .oddMarkup = lt & (next.is('!') | next.is('?') | (slashNext & ~letterAfterNext)),
        .maybeTelling = startTags & nextFolded.lookup(firstLetters).sharesBits(afterNextFolded.lookup(secondLetters)),
        .tagsNest = tagsNest,
        .tagStarts = tagStarts,
        .inside = inside,
        .quoted = quotes ^ (before.inQuote ? ~std::uint64_t{0} : 0),
        .doubleQuotes = anyDq & inside,
        .singleQuotes = shape.hasAny(isSq),
        .space = space,
        .nameChar = nameChar,
        .valueEquals = valueEquals,
        .tagEquals = tagEquals,
        .afterValueEquals = (valueEquals << 1) | before.valueEqualsBefore,
        .afterTagEquals = (tagEquals << 1) | before.tagEqualsBefore,
        .nameRunGoesOn = carriedOut,
    };
}

// Whether the block at text holds anything the tag scanner must read itself.
inline bool refused(const BlockClasses& block, const char* text)
{
    // Comments, declarations, odd end tags, tags inside tags, and start tags
    // that may be body, style, plaintext or an element whose text holds no
    // tags.
    if (block.oddMarkup != 0 || block.tagsNest)
        return true;
    for (std::uint64_t maybe = block.maybeTelling; maybe != 0; maybe &= maybe - 1)
        if (tellingName(text + 1 + static_cast<std::size_t>(__builtin_ctzll(maybe))))
            return true;
    // Quotes outside tags, single quotes in tags but outside values, opening
    // quotes anywhere but right after a value's '=', white space after a
    // tag's '='.
    return ((block.quoted & ~block.inside) | (block.singleQuotes & block.inside & ~block.quoted) |
            (block.doubleQuotes & block.quoted & ~block.afterValueEquals) | (block.space & block.afterTagEquals)) != 0;
}

template <ByteClasses Bytes>
MarkupSkip skipBlocks(std::string_view html, std::size_t from)
{
    SkipState state{.known = from, .openTag = from};
    // A block looks three bytes past its end.
    for (std::size_t at = from; at + blockBytes + 3 <= html.size(); at += blockBytes) {
        const BlockClasses block = classify<Bytes>(html.data() + at, state);
        if (refused(block, html.data() + at))
            return {state.known, at + blockBytes};
        state.carry(block, at);
    }
    return {state.known, html.size()};
}

// Whether a '<' at html[at] may start a BODY or STYLE tag: "<bo" or "<sty",
// in any case.
inline bool mayStartBodyOrStyle(std::string_view html, std::size_t at)
{
    const auto lower = [&](std::size_t n) { return at + n < html.size() ? static_cast<char>(html[at + n] | 0x20) : '\0'; };
    return (lower(1) == 'b' && lower(2) == 'o') || (lower(1) == 's' && lower(2) == 't' && lower(3) == 'y');
}

template <ByteClasses Bytes>
std::size_t findBodyOrStyleTag(std::string_view html, std::size_t from)
{
    const char* const text = html.data();
    std::size_t at = from;
    for (; at + blockBytes + 3 <= html.size(); at += blockBytes) {
        const Bytes next = Bytes::load(text + at + 1).folded(), afterNext = Bytes::load(text + at + 2).folded();
        for (std::uint64_t maybe = Bytes::load(text + at).is('<') &
                                   ((next.is('b') & afterNext.is('o')) | (next.is('s') & afterNext.is('t')));
             maybe != 0; maybe &= maybe - 1) {
            const std::size_t lt = at + static_cast<std::size_t>(__builtin_ctzll(maybe));
            if (mayStartBodyOrStyle(html, lt))
                return lt;
        }
    }
    for (; at < html.size(); ++at)
        if (text[at] == '<' && mayStartBodyOrStyle(html, at))
            return at;
    return std::string_view::npos;
}

} // namespace
} // namespace tintwell
