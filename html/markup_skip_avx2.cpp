// The block reader with AVX2: two halves of 32 bytes.
#include "html/markup_skip_blocks.h"
#include "html/markup_skip_builds.h"

#include <immintrin.h>

namespace tintwell {
namespace {

// A block of 64 bytes in two registers, the byte type that the block templates are built on. Tests
// answer with a 64-bit mask in which bit n stands for byte n of the block.
struct Avx2Bytes {
    __m256i low, high;

    static __m256i all(char c) { return _mm256_set1_epi8(c); }
    static __m256i table(const unsigned char (&entries)[16])
    {
        // The byte shuffle looks up within each 16-byte lane, so both lanes need the table.
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
    }
    static std::uint64_t bits(__m256i lowTrue, __m256i highTrue)
    {
        // movemask returns an int, negative when byte 31 matches. Widened without the cast to 32
        // unsigned bits, its sign would fill the mask's upper half.
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(lowTrue)) |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(highTrue))} << 32;
    }

    // Reads 64 bytes from any alignment; all of them must be readable.
    static Avx2Bytes load(const char* at)
    {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))};
    }
    std::uint64_t is(char c) const { return bits(_mm256_cmpeq_epi8(low, all(c)), _mm256_cmpeq_epi8(high, all(c))); }
    // AVX2 has no unsigned byte comparison, so the minimum stands in. For 'a' to 'z' the span is
    // 25; the byte before 'a' wraps to 255, the minimum is 25, and the two differ.
    std::uint64_t within(char lowest, char highest) const
    {
        const __m256i span = all(static_cast<char>(highest - lowest));
        const auto inRange = [&](__m256i half) {
            const __m256i offset = _mm256_sub_epi8(half, all(lowest));
            return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset);
        };
        return bits(inRange(low), inRange(high));
    }
    // Sets bit 0x20, which makes 'B' (0x42) into 'b' (0x62). Other bytes change as well, '@' into
    // a backquote, so the result suits comparison with lower-case letters.
    Avx2Bytes folded() const { return {_mm256_or_si256(low, all(0x20)), _mm256_or_si256(high, all(0x20))}; }
    Avx2Bytes lookup(const NibbleTables& tables) const
    {
        const __m256i lowTable = table(tables.low), highTable = table(tables.high);
        const auto entries = [&](__m256i half) {
            const __m256i lowHalf = _mm256_and_si256(half, all(0x0F));
            // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask
            // removes them. '<' (0x3C) then takes entry 12 of the low table and entry 3 of the
            // high one, and keeps the bits they share.
            const __m256i highHalf = _mm256_and_si256(_mm256_srli_epi16(half, 4), all(0x0F));
            return _mm256_and_si256(_mm256_shuffle_epi8(lowTable, lowHalf), _mm256_shuffle_epi8(highTable, highHalf));
        };
        return {entries(low), entries(high)};
    }
    std::uint64_t hasAny(unsigned char wanted) const
    {
        const __m256i zero = _mm256_setzero_si256(), mask = all(static_cast<char>(wanted));
        // The comparison finds bytes with none of the wanted bits, hence the inversion.
        return ~bits(_mm256_cmpeq_epi8(_mm256_and_si256(low, mask), zero),
                     _mm256_cmpeq_epi8(_mm256_and_si256(high, mask), zero));
    }
    // Like hasAny, but each byte is held against its counterpart in the other block.
    std::uint64_t sharesBits(const Avx2Bytes& other) const
    {
        const __m256i zero = _mm256_setzero_si256();
        return ~bits(_mm256_cmpeq_epi8(_mm256_and_si256(low, other.low), zero),
                     _mm256_cmpeq_epi8(_mm256_and_si256(high, other.high), zero));
    }

    static std::uint64_t prefixXor(std::uint64_t bits) { return prefixXorByCarrylessMultiply(bits); }
};

} // namespace

MarkupSkip skipPlainMarkupAvx2(std::string_view html, std::size_t from) { return skipBlocks<Avx2Bytes>(html, from); }

std::size_t findBodyOrStyleTagAvx2(std::string_view html, std::size_t from)
{
    return findBodyOrStyleTag<Avx2Bytes>(html, from);
}

} // namespace tintwell
