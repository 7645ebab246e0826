// The block reader with AVX-512BW: one instruction gives a block's bits.
#include "html/markup_skip_blocks.h"
#include "html/markup_skip_builds.h"

#include <immintrin.h>

namespace tintwell {
namespace {

// The same operations as the AVX2 type, on one register of 64 bytes. Comparisons yield the 64-bit
// mask directly, bit n for byte n, so there are no halves to join.
struct Avx512Bytes {
    __m512i bytes;

    static __m512i all(char c) { return _mm512_set1_epi8(c); }
    static __m512i table(const unsigned char (&entries)[16])
    {
        // The mask 0xFFFF keeps all sixteen 32-bit elements, which puts the table in each of the
        // four lanes the shuffle looks up in.
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
    }

    static Avx512Bytes load(const char* at) { return {_mm512_loadu_si512(at)}; }
    std::uint64_t is(char c) const { return _mm512_cmpeq_epi8_mask(bytes, all(c)); }
    std::uint64_t within(char low, char high) const
    {
        // One unsigned comparison covers both ends: for '0' to '9', the byte '/' wraps to 255,
        // above the span of 9.
        return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, all(low)), all(static_cast<char>(high - low)));
    }
    Avx512Bytes folded() const { return {_mm512_or_si512(bytes, all(0x20))}; }
    Avx512Bytes lookup(const NibbleTables& tables) const
    {
        const __m512i low = _mm512_and_si512(bytes, all(0x0F));
        // Masked after the shift, which moves bits across from the neighbouring byte.
        const __m512i high = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), all(0x0F));
        return {_mm512_and_si512(_mm512_shuffle_epi8(table(tables.low), low),
                                 _mm512_shuffle_epi8(table(tables.high), high))};
    }
    std::uint64_t hasAny(unsigned char wanted) const
    {
        // Sets a bit where the AND is not zero, so nothing needs inverting.
        return _mm512_test_epi8_mask(bytes, all(static_cast<char>(wanted)));
    }
    std::uint64_t sharesBits(const Avx512Bytes& other) const { return _mm512_test_epi8_mask(bytes, other.bytes); }

    static std::uint64_t prefixXor(std::uint64_t bits) { return prefixXorByCarrylessMultiply(bits); }
};

} // namespace

MarkupSkip skipPlainMarkupAvx512(std::string_view html, std::size_t from)
{
    return skipBlocks<Avx512Bytes>(html, from);
}

std::size_t findBodyOrStyleTagAvx512(std::string_view html, std::size_t from)
{
    return findBodyOrStyleTag<Avx512Bytes>(html, from);
}

} // namespace tintwell
