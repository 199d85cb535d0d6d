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

// Runs `chunk` over eight pixels at a time, the last few of a row too: they are taken into a
// group of eight whose other pixels are clear (which every loop leaves as they are) and put back.
template <class Chunk>
int EveryGroupOfEight(const std::uint32_t* s, std::uint32_t* d, int n, Chunk chunk) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        chunk(s + i, d + i);
    if (i < n) {
        std::uint32_t from[8] = {}, to[8] = {};
        for (int k = 0; i + k < n; ++k) {
            from[k] = s[i + k];
            to[k] = d[i + k];
        }
        chunk(from, to);
        for (int k = 0; i + k < n; ++k)
            d[i + k] = to[k];
        i = n;
    }
    return i;
}

} // namespace

int FillBlendRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned premultiplied[4],
                 unsigned alpha) {
    if (alpha == 0)
        return 0;
    // The colour's bytes, added to what is left of each byte (which never carries past 255).
    const __m256i source =
        _mm256_set1_epi32(static_cast<int>(premultiplied[0] | premultiplied[1] << 8 |
                                           premultiplied[2] << 16 | premultiplied[3] << 24));
    const __m256i scale = _mm256_set1_epi16(static_cast<short>(FractionOf255(255 - alpha)));
    const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF00));
    return EveryGroupOfEight(s, d, n, [&](const std::uint32_t* from, std::uint32_t* to) {
        const __m256i px = Load(from);
        // Each 16-bit lane holds two bytes; each is scaled in the lane's high byte, where the
        // high half of the product is the byte's share times 256.
        const __m256i low =
            _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(px, 8), scale), 8);
        const __m256i up =
            _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(px, high), scale), high);
        Store(to, _mm256_add_epi8(source, _mm256_or_si256(low, up)));
    });
}

int BlendPlainRow(const std::uint32_t* s, std::uint32_t* d, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i low255 = _mm256_set1_epi16(0x00FF);
    // The upper 16-bit lane of each pixel, red and alpha: alpha is weighted by 255.
    const __m256i alphaWeight = _mm256_set1_epi32(0x00FF0000);
    // Each pixel's alpha byte into the low byte of both its 16-bit lanes.
    const __m256i spread =
        _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1,
                         7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    // (byte * weight) >> 8 for both bytes of each lane: each byte is moved to the lane's high
    // byte, where the high half of the product is exactly that.
    const auto share = [&](__m256i v, __m256i lowWeight, __m256i highWeight) {
        const __m256i lo = _mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), lowWeight);
        const __m256i hi =
            _mm256_slli_epi16(_mm256_mulhi_epu16(_mm256_and_si256(v, high), highWeight), 8);
        return _mm256_or_si256(lo, hi);
    };
    return EveryGroupOfEight(s, d, n, [&](const std::uint32_t* from, std::uint32_t* to) {
        const __m256i sv = Load(from);
        const __m256i alpha = _mm256_and_si256(sv, alphaMask);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
        const __m256i solid = _mm256_cmpeq_epi32(alpha, alphaMask);
        if (All(clear))
            return;
        if (All(solid)) {
            Store(to, sv);
            return;
        }
        const __m256i dv = Load(to);
        const __m256i a = _mm256_shuffle_epi8(sv, spread);
        const __m256i inverse = _mm256_xor_si256(a, low255);
        const __m256i mixed = _mm256_adds_epu8(share(sv, a, _mm256_or_si256(a, alphaWeight)),
                                               share(dv, inverse, inverse));
        const __m256i keep = _mm256_blendv_epi8(mixed, dv, clear);
        Store(to, _mm256_blendv_epi8(keep, sv, solid));
    });
}

int BlendTintedRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned tint[4]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alphaLanes =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i all255 = _mm256_set1_epi16(255);
    const __m256i mod = SetLanes(tint);
    const auto blend = [&](__m256i src, __m256i dst) {
        const __m256i tinted = Div255(_mm256_mullo_epi16(src, mod));
        const __m256i a = BroadcastAlpha(tinted);
        const __m256i premultiplied =
            Div255(_mm256_mullo_epi16(tinted, _mm256_or_si256(a, alphaLanes)));
        return _mm256_add_epi16(premultiplied,
                                Div255(_mm256_mullo_epi16(dst, _mm256_xor_si256(a, all255))));
    };
    // Eight fully opaque source pixels all take the tint's alpha, `a`. Their tinted colour is
    // then the tint's own when they are white (the inside of a glyph), or their own when the
    // tint leaves colours alone (a group's fading): the blend is `colour * a + pixel * (255 -
    // a)`, each divided by 255 and rounded down, with constant factors - done on the bytes as
    // FillBlendRow does.
    const unsigned a = tint[3];
    const bool fading = tint[0] == 255 && tint[1] == 255 && tint[2] == 255;
    const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const auto scaled = [&](__m256i v, __m256i factor) {
        const __m256i lo =
            _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), factor), 8);
        const __m256i hi =
            _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(v, high), factor), high);
        return _mm256_or_si256(lo, hi);
    };
    const bool constant = a > 0 && a < 255;
    const __m256i keep = _mm256_set1_epi16(static_cast<short>(FractionOf255(constant ? a : 0)));
    const __m256i leave =
        _mm256_set1_epi16(static_cast<short>(FractionOf255(constant ? 255 - a : 0)));
    const auto premultiply = [&](unsigned c) { return (c * a + 1 + ((c * a) >> 8)) >> 8; };
    const __m256i whiteTinted = _mm256_set1_epi32(static_cast<int>(
        premultiply(tint[0]) | premultiply(tint[1]) << 8 | premultiply(tint[2]) << 16 | a << 24));
    const __m256i white = _mm256_set1_epi32(-1);
    return EveryGroupOfEight(s, d, n, [&](const std::uint32_t* from, std::uint32_t* to) {
        const __m256i sv = Load(from);
        const __m256i alpha = _mm256_and_si256(sv, alphaMask);
        if (All(_mm256_cmpeq_epi32(alpha, zero)))
            return;
        const __m256i dv = Load(to);
        if (constant && All(_mm256_cmpeq_epi32(alpha, alphaMask))) {
            if (fading) {
                Store(to, _mm256_add_epi8(scaled(sv, keep), scaled(dv, leave)));
                return;
            }
            if (All(_mm256_cmpeq_epi32(sv, white))) {
                Store(to, _mm256_add_epi8(whiteTinted, scaled(dv, leave)));
                return;
            }
        }
        Store(to, _mm256_packus_epi16(
                      blend(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero)),
                      blend(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero))));
    });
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

int VerticalRow(const std::uint32_t* a, const std::uint32_t* b, int n, unsigned upper,
                unsigned lower, std::uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i up = _mm256_set1_epi16(static_cast<short>(upper));
    const __m256i low = _mm256_set1_epi16(static_cast<short>(lower));
    const auto mix = [&](__m256i x, __m256i y) {
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(x, up), _mm256_mullo_epi16(y, low)), 7);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i av = Load(a + i), bv = Load(b + i);
        Store(out + i, _mm256_packus_epi16(
                           mix(_mm256_unpacklo_epi8(av, zero), _mm256_unpacklo_epi8(bv, zero)),
                           mix(_mm256_unpackhi_epi8(av, zero), _mm256_unpackhi_epi8(bv, zero))));
    }
    return i;
}

} // namespace corvane::avx2
#endif
