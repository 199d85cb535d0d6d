// The row loops of SurfacePixels for processors with AVX2: eight pixels at a time instead of
// four. Only the loops are compiled for AVX2, and nothing from a shared header, so no code
// that other files use can come to need AVX2; SurfacePixels calls them only where the processor
// has it.

#include "engine/backend/SurfacePixelsAvx2.h"

#if CORVANE_SURFACE_AVX2
#pragma GCC target("avx2")
#include <immintrin.h>

namespace corvane::avx2 {
namespace {

// x / 255 rounded down, for x up to 255 * 255: (x * 0x8081) >> 23 gives the same for every
// such x in two steps instead of four.
inline __m256i Div255(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))),
                             7);
}

inline __m256i BroadcastAlpha(__m256i pairs) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pairs, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m256i SetLanes(const unsigned lanes[4]) {
    const auto s = [&](int i) { return static_cast<short>(lanes[i]); };
    return _mm256_set_epi16(s(3), s(2), s(1), s(0), s(3), s(2), s(1), s(0), s(3), s(2), s(1), s(0),
                            s(3), s(2), s(1), s(0));
}

inline __m256i Load(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void Store(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

inline bool All(__m256i mask) {
    return _mm256_movemask_epi8(mask) == -1;
}

} // namespace

int FillBlendRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned premultiplied[4],
                 unsigned alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i source = SetLanes(premultiplied);
    const __m256i inv = _mm256_set1_epi16(static_cast<short>(255 - alpha));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i px = Load(s + i);
        const __m256i lo = _mm256_unpacklo_epi8(px, zero), hi = _mm256_unpackhi_epi8(px, zero);
        const __m256i outLo = _mm256_add_epi16(source, Div255(_mm256_mullo_epi16(lo, inv)));
        const __m256i outHi = _mm256_add_epi16(source, Div255(_mm256_mullo_epi16(hi, inv)));
        Store(d + i, _mm256_packus_epi16(outLo, outHi));
    }
    return i;
}

int BlendPlainRow(const std::uint32_t* s, std::uint32_t* d, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alphaLanes =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i all255 = _mm256_set1_epi16(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = Load(s + i);
        const __m256i alpha = _mm256_and_si256(sv, alphaMask);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
        const __m256i solid = _mm256_cmpeq_epi32(alpha, alphaMask);
        if (All(clear))
            continue;
        if (All(solid)) {
            Store(d + i, sv);
            continue;
        }
        const __m256i dv = Load(d + i);
        const auto blend = [&](__m256i src, __m256i dst) {
            const __m256i a = BroadcastAlpha(src);
            const __m256i weight = _mm256_or_si256(a, alphaLanes);
            const __m256i inverse = _mm256_xor_si256(a, all255);
            return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(src, weight), 8),
                                    _mm256_srli_epi16(_mm256_mullo_epi16(dst, inverse), 8));
        };
        const __m256i mixed = _mm256_packus_epi16(
            blend(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero)),
            blend(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero)));
        const __m256i keep = _mm256_blendv_epi8(mixed, dv, clear);
        Store(d + i, _mm256_blendv_epi8(keep, sv, solid));
    }
    return i;
}

int BlendTintedRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned tint[4]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alphaLanes =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i all255 = _mm256_set1_epi16(255);
    const __m256i mod = SetLanes(tint);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = Load(s + i);
        if (All(_mm256_cmpeq_epi32(_mm256_and_si256(sv, alphaMask), zero)))
            continue;
        const __m256i dv = Load(d + i);
        const auto blend = [&](__m256i src, __m256i dst) {
            const __m256i tinted = Div255(_mm256_mullo_epi16(src, mod));
            const __m256i a = BroadcastAlpha(tinted);
            const __m256i premultiplied =
                Div255(_mm256_mullo_epi16(tinted, _mm256_or_si256(a, alphaLanes)));
            return _mm256_add_epi16(premultiplied,
                                    Div255(_mm256_mullo_epi16(dst, _mm256_xor_si256(a, all255))));
        };
        Store(d + i, _mm256_packus_epi16(
                         blend(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero)),
                         blend(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero))));
    }
    return i;
}

int CopyTintedRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned tint[4]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod = SetLanes(tint);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = Load(s + i);
        const __m256i lo = Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), mod));
        const __m256i hi = Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), mod));
        Store(d + i, _mm256_packus_epi16(lo, hi));
    }
    return i;
}

} // namespace corvane::avx2
#endif
