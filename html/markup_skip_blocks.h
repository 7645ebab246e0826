#pragma once

// The block reader behind skipPlainMarkup and findBodyOrStyleTag, written
// once for any Bytes: 64 bytes with is(c), within(lo, hi) (unsigned),
// folded() (ASCII letters lower-cased, other bytes changed but never into a
// letter), lookup(NibbleTables) (each byte's entries by its low and high
// half, ANDed), hasAny(bits), sharesBits(other) and a static prefixXor(bits).
// Each instruction set's source file instantiates it with its own Bytes, in
// its own unnamed namespace.
//
// A block passes when it holds only text and tags that set nothing: tags
// whose names can be none the tag scanner acts on, whose '>' is found
// without reading their attributes, and whose quoted values open the plain
// way (name="), so that no '>' in them is taken for the tag's end. Anything
// else, even where a browser would find it harmless, goes to the tag scanner:
// this reader must never decide what that scanner would decide otherwise.

#include "html/markup_skip.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <x86intrin.h>

namespace tintwell {

MarkupSkip skipPlainMarkupSsse3(std::string_view html, std::size_t from);
MarkupSkip skipPlainMarkupAvx2(std::string_view html, std::size_t from);
MarkupSkip skipPlainMarkupAvx512(std::string_view html, std::size_t from);
std::size_t findBodyOrStyleTagSsse3(std::string_view html, std::size_t from);
std::size_t findBodyOrStyleTagAvx2(std::string_view html, std::size_t from);
std::size_t findBodyOrStyleTagAvx512(std::string_view html, std::size_t from);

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
// from its '<' to the first '>' after it. False when a tag starts inside
// another, which the tag scanner must sort out.
inline bool tagsOneByOne(std::uint64_t starts, std::uint64_t ends, bool inTag, std::uint64_t& inside)
{
    std::uint64_t opened = inTag ? 1u : 0u, closed = 0;
    bool in = inTag;
    for (std::uint64_t events = starts | ends; events != 0; events &= events - 1) {
        const std::uint64_t bit = events & (~events + 1);
        if ((starts & bit) != 0) {
            if (in)
                return false;
            in = true;
            opened |= bit;
        } else if (in) {
            in = false;
            closed |= bit;
        }
    }
    // Each tag's bits from its '<' up to its '>'; one still open runs to bit 63.
    inside = closed - opened;
    return true;
}

// Byte tables for Bytes::lookup, by low and by high half: a start tag's
// first letter gives one bit for b, s, t, x, i, n, p; the letter after it
// the bits of the first letters it may follow in body, style, script, title,
// textarea, xmp, iframe, noembed, noframes, noscript or plaintext. A few
// other pairs come out too (<sd, <ss, <str); the tag scanner's own test
// sorts them out.
struct NibbleTables {
    unsigned char low[16];
    unsigned char high[16];
};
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

template <class Bytes>
MarkupSkip skipBlocks(std::string_view html, std::size_t from)
{
    const char* const text = html.data();
    const std::size_t size = html.size();

    std::size_t known = from;   // never inside markup: the tag scanner may go on here
    std::size_t openTag = from; // the '<' of a tag still open at a block's end
    bool inTag = false, inQuote = false;
    unsigned char goodRunGoesOn = 0;
    std::uint64_t wsBefore = 0, nameCharBefore = 0, valueEqualsBefore = 0, tagEqualsBefore = 0;

    // A block looks three bytes past its end.
    for (std::size_t at = from; at + blockBytes + 3 <= size; at += blockBytes) {
        const Bytes here = Bytes::load(text + at);
        const Bytes next = Bytes::load(text + at + 1);
        const Bytes afterNext = Bytes::load(text + at + 2);
        const Bytes nextFolded = next.folded(), afterNextFolded = afterNext.folded();

        const Bytes shape = here.lookup(tagBytes);
        const std::uint64_t lt = shape.hasAny(isLt), gt = shape.hasAny(isGt);
        const std::uint64_t letterNext = nextFolded.within('a', 'z');
        const std::uint64_t letterAfterNext = afterNextFolded.within('a', 'z');
        const std::uint64_t slashNext = next.is('/');
        const std::uint64_t startTags = lt & letterNext;
        const std::uint64_t tagStarts = startTags | (lt & slashNext & letterAfterNext);

        // Comments, declarations and odd end tags go to the tag scanner, and
        // so do start tags that may be body, style, plaintext or an element
        // whose text holds no tags.
        if ((lt & (next.is('!') | next.is('?') | (slashNext & ~letterAfterNext))) != 0)
            return {known, at + blockBytes};
        for (std::uint64_t maybe = startTags & nextFolded.lookup(firstLetters).sharesBits(
                                                   afterNextFolded.lookup(secondLetters));
             maybe != 0; maybe &= maybe - 1)
            if (tellingName(text + at + 1 + static_cast<std::size_t>(__builtin_ctzll(maybe))))
                return {known, at + blockBytes};

        // Double quotes in tags pair up; a value may hold single quotes. Both
        // ways the block may begin are worked out before the last block's end
        // is known, so that one block need not wait for the other.
        const std::uint64_t anyDq = shape.hasAny(isDq), sq = shape.hasAny(isSq);
        const std::uint64_t tagsIfOutside = Bytes::prefixXor(tagStarts | gt);
        const std::uint64_t quotesIfOutside = Bytes::prefixXor(anyDq & tagsIfOutside);
        const std::uint64_t quotesIfInside = Bytes::prefixXor(anyDq) ^ quotesIfOutside;
        std::uint64_t inside = inTag ? ~tagsIfOutside : tagsIfOutside;
        std::uint64_t quotes = inTag ? quotesIfInside : quotesIfOutside;
        if (((tagStarts & ~inside) | (gt & inside)) != 0) {
            if (!tagsOneByOne(tagStarts, gt, inTag, inside))
                return {known, at + blockBytes};
            quotes = Bytes::prefixXor(anyDq & inside);
        }
        const std::uint64_t dq = anyDq & inside;
        const std::uint64_t quoted = quotes ^ (inQuote ? ~std::uint64_t{0} : 0);
        // Each opening quote follows the '=' of an attribute name that follows
        // white space: a quote anywhere else may open no value at all. "a= b"
        // makes b a value, and a quote after it no opening quote.
        const std::uint64_t ws = shape.hasAny(isControlSpace | isSpace), eq = shape.hasAny(isEq);
        const std::uint64_t nameChar = ~shape.hasAny(0xFF);
        const std::uint64_t goodStarts = nameChar & ~((nameChar << 1) | nameCharBefore) & ((ws << 1) | wsBefore);
        // Adding a run's first bit to the run carries past its end.
        unsigned long long sum = 0;
        const unsigned char carriedOut = _addcarry_u64(goodRunGoesOn, nameChar, goodStarts, &sum);
        const std::uint64_t valueEquals = eq & sum & ~nameChar;
        const std::uint64_t tagEquals = eq & inside;
        if (((quoted & ~inside) | (sq & inside & ~quoted) | (dq & quoted & ~((valueEquals << 1) | valueEqualsBefore)) |
             (ws & ((tagEquals << 1) | tagEqualsBefore))) != 0)
            return {known, at + blockBytes};

        inTag = (inside >> 63) != 0;
        inQuote = (quoted >> 63) != 0;
        wsBefore = ws >> 63;
        nameCharBefore = nameChar >> 63;
        valueEqualsBefore = valueEquals >> 63;
        tagEqualsBefore = tagEquals >> 63;
        goodRunGoesOn = carriedOut;
        if (inTag && tagStarts != 0)
            openTag = at + 63 - static_cast<std::size_t>(__builtin_clzll(tagStarts));
        known = inTag ? openTag : at + blockBytes;
    }
    return {known, size};
}

// Whether a '<' at html[at] may start a BODY or STYLE tag: "<bo" or "<sty",
// in any case.
inline bool mayStartBodyOrStyle(std::string_view html, std::size_t at)
{
    const auto lower = [&](std::size_t n) { return at + n < html.size() ? static_cast<char>(html[at + n] | 0x20) : '\0'; };
    return (lower(1) == 'b' && lower(2) == 'o') || (lower(1) == 's' && lower(2) == 't' && lower(3) == 'y');
}

template <class Bytes>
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
