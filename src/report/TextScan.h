#pragma once
// Searching UTF-16 text for one code unit, eight units at a time: attribute texts and memo lines
// are scanned for quotes and line breaks for every object of every page rebuilt.

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Position of the first Unit in Text at or after From; npos when there is none.
inline size_t frxFindUnit(UnicodeStringView Text, char16_t Unit, size_t From = 0) {
  const size_t n = Text.size();
  const char16_t* s = Text.data();
  size_t i = From;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(Unit));
  for (; i + 8 <= n; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < n; ++i)
    if (s[i] == Unit) return i;
  return UnicodeStringView::npos;
}

// Position of the first unit of Text that is at or below Low or equals Other; Text.size() when
// there is none.
inline size_t frxFindUnitAtMostOr(UnicodeStringView Text, char16_t Low, char16_t Other) {
  const size_t n = Text.size();
  const char16_t* s = Text.data();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(static_cast<short>(Low));
  const __m128i other = _mm_set1_epi16(static_cast<short>(Other));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Unsigned: a unit at or below Low leaves nothing when Low is taken from it.
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(units, low), zero), _mm_cmpeq_epi16(units, other));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < n; ++i)
    if (s[i] <= Low || s[i] == Other) return i;
  return n;
}

}  // namespace vemora
