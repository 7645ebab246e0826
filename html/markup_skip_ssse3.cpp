// The block reader with SSSE3, which nearly every x86-64 processor has: four
// quarters of 16 bytes.
#include "html/markup_skip_blocks.h"
#include "html/markup_skip_builds.h"

#include <tmmintrin.h>

namespace tintwell {
namespace {

// Holds 64 bytes as four 16-byte registers and supplies the operations that the shared block
// templates are instantiated with at the end of the file. Tests answer with one 64-bit mask in
// which bit n stands for byte n; maps yield another block.
struct Ssse3Bytes {
    __m128i quarters[4];

    template <class Each>
    static Ssse3Bytes map(Each each)
    {
        Ssse3Bytes block;
        for (int n = 0; n < 4; ++n)
            block.quarters[n] = each(n);
        return block;
    }
    template <class Test>
    std::uint64_t bits(Test test) const
    {
        std::uint64_t result = 0;
        // Widened before the shift, since quarter 3 moves up by 48. Byte 5 of quarter 2 lands on
        // bit 37.
        for (int n = 0; n < 4; ++n)
            result |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(test(quarters[n], n)))} << (16 * n);
        return result;
    }
    static __m128i all(char c) { return _mm_set1_epi8(c); }
    static __m128i table(const unsigned char (&entries)[16])
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    }

    // Needs 64 readable bytes at any alignment.
    static Ssse3Bytes load(const char* at)
    {
        return map([at](int n) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * n)); });
    }
    std::uint64_t is(char c) const
    {
        return bits([c](__m128i quarter, int) { return _mm_cmpeq_epi8(quarter, all(c)); });
    }
    // Both ends count. The subtraction wraps, so a byte below the lowest becomes a large unsigned
    // offset: for 'a' to 'z' the span is 25, and '`' gives 255 and fails.
    std::uint64_t within(char lowest, char highest) const
    {
        const __m128i span = all(static_cast<char>(highest - lowest));
        return bits([&](__m128i quarter, int) {
            const __m128i offset = _mm_sub_epi8(quarter, all(lowest));
            return _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
        });
    }
    // Makes 'A' (0x41) into 'a' (0x61), but alters other bytes too: '@' becomes '`'.
    Ssse3Bytes folded() const
    {
        return map([this](int n) { return _mm_or_si128(quarters[n], all(0x20)); });
    }
    Ssse3Bytes lookup(const NibbleTables& tables) const
    {
        return map([&](int n) {
            const __m128i low = _mm_and_si128(quarters[n], all(0x0F));
            // The shift works on 16-bit lanes, so the mask must clear bits arriving from the
            // neighbouring byte.
            const __m128i high = _mm_and_si128(_mm_srli_epi16(quarters[n], 4), all(0x0F));
            return _mm_and_si128(_mm_shuffle_epi8(table(tables.low), low), _mm_shuffle_epi8(table(tables.high), high));
        });
    }
    std::uint64_t hasAny(unsigned char wanted) const
    {
        const __m128i mask = all(static_cast<char>(wanted));
        // The comparison marks bytes with no wanted bit, hence the complement.
        return ~bits([&](__m128i quarter, int) {
            return _mm_cmpeq_epi8(_mm_and_si128(quarter, mask), _mm_setzero_si128());
        });
    }
    std::uint64_t sharesBits(const Ssse3Bytes& other) const
    {
        return ~bits([&](__m128i quarter, int n) {
            return _mm_cmpeq_epi8(_mm_and_si128(quarter, other.quarters[n]), _mm_setzero_si128());
        });
    }

    // Bit n becomes the XOR of bits 0 to n, the reach doubling each round: 00100100 gives
    // 00011100, set from the first mark up to just before the second.
    static std::uint64_t prefixXor(std::uint64_t bits)
    {
        for (int shift = 1; shift < 64; shift *= 2)
            bits ^= bits << shift;
        return bits;
    }
};

} // namespace

MarkupSkip skipPlainMarkupSsse3(std::string_view html, std::size_t from)
{
    return skipBlocks<Ssse3Bytes>(html, from);
}

std::size_t findBodyOrStyleTagSsse3(std::string_view html, std::size_t from)
{
    return findBodyOrStyleTag<Ssse3Bytes>(html, from);
}

} // namespace tintwell
