#pragma once

#include <QtEndian>

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The searches the field reader runs over its buffer, many bytes at a time: fields are short,
// but files are long. Each gives what a plain loop over the bytes would.
namespace ByteScan
{

// Eight bytes at a time where sixteen cannot be.
using Word = std::uint64_t;
inline constexpr Word Ones = 0x0101010101010101ULL;
inline constexpr Word Highs = 0x8080808080808080ULL;

inline Word load(const char* p)
{
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// A mask whose lowest set bit is the high bit of the first byte of the word (in memory order)
// that equals the byte that fills `pattern`; 0 when none does. Bits above that one may be set
// without a match: the subtraction borrows across a matching byte.
constexpr Word matches(Word word, Word pattern)
{
    const Word x = word ^ pattern;
    return (x - Ones) & ~x & Highs;
}

// The first byte in [p, end) that is one of Stops, or end.
template <char... Stops> const char* findFirstOf(const char* p, const char* end)
{
#if defined(__SSE2__)
    // Sixteen at a time where the processor can, which every x86-64 one can.
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Stops)))), ...);
        if (const unsigned mask = _mm_movemask_epi8(hits))
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    while (end - p >= std::ptrdiff_t(sizeof(Word))) {
        const Word word = qFromLittleEndian(load(p));
        if (const Word found = (matches(word, Ones * static_cast<unsigned char>(Stops)) | ...))
            return p + std::countr_zero(found) / 8;
        p += sizeof(Word);
    }
    while (p != end && ((*p != Stops) && ...))
        ++p;
    return p;
}

// The first byte in [p, end) that ends an unquoted field, or end.
inline const char* findFieldEnd(const char* p, const char* end)
{
    return findFirstOf<',', '\r', '\n'>(p, end);
}

inline const char* findLineEnd(const char* p, const char* end)
{
    return findFirstOf<'\r', '\n'>(p, end);
}

// True when no byte of [data, data + size) has its high bit set.
inline bool isAscii(const char* data, std::ptrdiff_t size)
{
    Word all = 0;
    std::ptrdiff_t i = 0;
    for (; i + std::ptrdiff_t(sizeof(Word)) <= size; i += sizeof(Word))
        all |= load(data + i);
    for (; i < size; ++i)
        all |= static_cast<unsigned char>(data[i]);
    return (all & Highs) == 0;
}

} // namespace ByteScan
