#include "engine/backend/SurfacePixels.h"

#include "engine/backend/SurfacePixelsAvx2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {
namespace {

using Pixel = std::uint32_t;

// x / 255 rounded down, exact for every product of two bytes - the rounding SDL's blenders use.
inline unsigned Div255(unsigned x) {
    return (x + 1 + (x >> 8)) >> 8;
}

inline unsigned Channel(Pixel p, int shift) {
    return (p >> shift) & 0xFFu;
}

inline Pixel Pack(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The four channels of a colour in the order they lie in memory (blue, green, red, alpha).
struct Lanes {
    unsigned v[4];
};

#if defined(__SSE2__)
// As Div255 above for x up to 255 * 255, in two steps: (x * 0x8081) >> 23.
inline __m128i Div255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Every 16-bit lane of a pixel pair set to that pixel's alpha.
inline __m128i BroadcastAlpha(__m128i pair) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i SetLanes(const Lanes& l) {
    const auto s = [&](int i) { return static_cast<short>(l.v[i]); };
    return _mm_set_epi16(s(3), s(2), s(1), s(0), s(3), s(2), s(1), s(0));
}

const __m128i ALPHA_LANES = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
const __m128i ALL_255 = _mm_set1_epi16(255);
#endif

// A colour blended over the pixels `s` (which may be `d` itself), written to `d`: the colour
// premultiplied by its alpha, plus what the alpha leaves of the pixel.
void FillBlendRow(const Pixel* s, Pixel* d, int n, const Lanes& premultiplied, unsigned alpha) {
    const unsigned inverse = 255 - alpha;
    int i = avx2::Available() ? avx2::FillBlendRow(s, d, n, premultiplied.v, alpha) : 0;
#if defined(__SSE2__)
    if (inverse < 255) {
        // As the AVX2 loop: both bytes of each 16-bit lane scaled in its high byte.
        const __m128i source =
            _mm_set1_epi32(static_cast<int>(premultiplied.v[0] | premultiplied.v[1] << 8 |
                                            premultiplied.v[2] << 16 | premultiplied.v[3] << 24));
        const __m128i scale = _mm_set1_epi16(static_cast<short>(FractionOf255(inverse)));
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
        for (; i + 4 <= n; i += 4) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i low = _mm_srli_epi16(_mm_mulhi_epu16(_mm_slli_epi16(px, 8), scale), 8);
            const __m128i up = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(px, high), scale), high);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_add_epi8(source, _mm_or_si128(low, up)));
        }
    }
#endif
    for (; i < n; ++i) {
        const Pixel p = s[i];
        d[i] = Pack(premultiplied.v[3] + Div255(inverse * Channel(p, 24)),
                    premultiplied.v[2] + Div255(inverse * Channel(p, 16)),
                    premultiplied.v[1] + Div255(inverse * Channel(p, 8)),
                    premultiplied.v[0] + Div255(inverse * Channel(p, 0)));
    }
}

// An untinted image blended by its own alpha. SDL's fast path for this rounds differently
// from its general one: both products are cut to whole values before they are added, the
// alpha channel is weighted by 255 rather than by itself, and fully transparent and fully
// opaque pixels are passed over or copied as they are.
inline Pixel BlendPlainPixel(Pixel s, Pixel d) {
    const unsigned a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    const unsigned inverse = 255 - a;
    const auto mix = [&](int shift, unsigned weight) {
        return std::min(255u,
                        ((Channel(s, shift) * weight) >> 8) + ((Channel(d, shift) * inverse) >> 8));
    };
    return Pack(mix(24, 255), mix(16, a), mix(8, a), mix(0, a));
}

void BlendPlainRow(const Pixel* s, Pixel* d, int n) {
    int i = avx2::Available() ? avx2::BlendPlainRow(s, d, n) : 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i alpha = _mm_and_si128(sv, alphaMask);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const __m128i solid = _mm_cmpeq_epi32(alpha, alphaMask);
        if (_mm_movemask_epi8(clear) == 0xFFFF)
            continue;
        if (_mm_movemask_epi8(solid) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const auto blend = [&](__m128i src, __m128i dst) {
            const __m128i a = BroadcastAlpha(src);
            const __m128i weight = _mm_or_si128(a, ALPHA_LANES);
            const __m128i inverse = _mm_xor_si128(a, ALL_255);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(src, weight), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(dst, inverse), 8));
        };
        const __m128i mixed =
            _mm_packus_epi16(blend(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                             blend(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)));
        const __m128i keep = _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(solid, sv), _mm_andnot_si128(solid, keep)));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendPlainPixel(s[i], d[i]);
}

// A tinted image blended by its alpha: tint, then premultiply by the tinted alpha, then add
// what that alpha leaves of the pixel - each step rounded down on its own, as SDL does.
void BlendTintedRow(const Pixel* s, Pixel* d, int n, const Lanes& tint) {
    int i = avx2::Available() ? avx2::BlendTintedRow(s, d, n, tint.v) : 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i mod = SetLanes(tint);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alphaMask), zero)) == 0xFFFF)
            continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const auto blend = [&](__m128i src, __m128i dst) {
            const __m128i tinted = Div255(_mm_mullo_epi16(src, mod));
            const __m128i a = BroadcastAlpha(tinted);
            const __m128i premultiplied =
                Div255(_mm_mullo_epi16(tinted, _mm_or_si128(a, ALPHA_LANES)));
            return _mm_add_epi16(premultiplied,
                                 Div255(_mm_mullo_epi16(dst, _mm_xor_si128(a, ALL_255))));
        };
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + i),
            _mm_packus_epi16(blend(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                             blend(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero))));
    }
#endif
    for (; i < n; ++i) {
        const Pixel p = s[i], q = d[i];
        const unsigned a = Div255(Channel(p, 24) * tint.v[3]);
        const unsigned inverse = 255 - a;
        const auto mix = [&](int shift, unsigned scale) {
            return Div255(Div255(Channel(p, shift) * scale) * a) +
                   Div255(inverse * Channel(q, shift));
        };
        d[i] = Pack(a + Div255(inverse * Channel(q, 24)), mix(16, tint.v[2]), mix(8, tint.v[1]),
                    mix(0, tint.v[0]));
    }
}

void CopyTintedRow(const Pixel* s, Pixel* d, int n, const Lanes& tint) {
    int i = avx2::Available() ? avx2::CopyTintedRow(s, d, n, tint.v) : 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod = SetLanes(tint);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), mod));
        const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), mod));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const Pixel p = s[i];
        d[i] = Pack(Div255(Channel(p, 24) * tint.v[3]), Div255(Channel(p, 16) * tint.v[2]),
                    Div255(Channel(p, 8) * tint.v[1]), Div255(Channel(p, 0) * tint.v[0]));
    }
}

Pixel* Row(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Pixel*>(static_cast<Uint8*>(s->pixels) +
                                    static_cast<std::ptrdiff_t>(y) * s->pitch) +
           x;
}

const Pixel* Row(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const Pixel*>(static_cast<const Uint8*>(s->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * s->pitch) +
           x;
}

// A blended fill's colour as it is added to what it covers.
Lanes Premultiplied(SDL_Color colour) {
    const unsigned a = colour.a;
    return {{Div255(colour.b * a), Div255(colour.g * a), Div255(colour.r * a), a}};
}

// A row of source pixels onto the target as the drawing asks: copied, tinted, blended by their
// own alpha, or tinted and blended.
void WriteRow(const Pixel* s, Pixel* d, int n, bool blend, bool tinted, const Lanes& mod) {
    if (!blend && !tinted)
        std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(Pixel));
    else if (!blend)
        CopyTintedRow(s, d, n, mod);
    else if (!tinted)
        BlendPlainRow(s, d, n);
    else
        BlendTintedRow(s, d, n, mod);
}

// `clip` cut to the surface.
SDL_Rect Bounds(const SDL_Surface* s, const SDL_Rect& clip) {
    SDL_Rect whole{0, 0, s->w, s->h}, out{0, 0, 0, 0};
    if (!SDL_IntersectRect(&clip, &whole, &out))
        return {0, 0, 0, 0};
    return out;
}

class Locked {
public:
    explicit Locked(SDL_Surface* s)
        : s_(SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0 ? s : nullptr) {}
    ~Locked() {
        if (s_)
            SDL_UnlockSurface(s_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SDL_Surface* s_;
};

} // namespace

void FillSurfaceRect(SDL_Surface* dst, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color colour,
                     bool blend) {
    const SDL_Rect bounds = Bounds(dst, clip);
    SDL_Rect r{0, 0, 0, 0};
    if (!SDL_IntersectRect(&rect, &bounds, &r))
        return;
    if (blend && colour.a == 0)
        return;
    Locked lock(dst);
    if (!blend || colour.a == 255) {
        const Pixel value = Pack(blend ? 255u : colour.a, colour.r, colour.g, colour.b);
        for (int y = r.y; y < r.y + r.h; ++y)
            std::fill_n(Row(dst, r.x, y), r.w, value);
        return;
    }
    const Lanes premultiplied = Premultiplied(colour);
    for (int y = r.y; y < r.y + r.h; ++y)
        FillBlendRow(Row(dst, r.x, y), Row(dst, r.x, y), r.w, premultiplied, colour.a);
}

std::vector<RowSpan> RowSpans(const SDL_Surface* s) {
    std::vector<RowSpan> spans(static_cast<std::size_t>(std::max(0, s->h)));
    Locked lock(const_cast<SDL_Surface*>(s));
    for (int y = 0; y < s->h; ++y) {
        const Pixel* row = Row(s, 0, y);
        int begin = 0, end = s->w;
        while (begin < end && (row[begin] >> 24) == 0)
            ++begin;
        while (end > begin && (row[end - 1] >> 24) == 0)
            --end;
        spans[static_cast<std::size_t>(y)] = {begin, end};
    }
    return spans;
}

void BlitSurfaceRect(const SDL_Surface* src, const SDL_Rect& srcRect, SDL_Surface* dst, int x,
                     int y, const SDL_Rect& clip, SDL_Color tint, bool blend, const RowSpan* spans,
                     const SDL_Color* cover) {
    // The part of the source that exists, then the part of that which lands inside the clip.
    int sx = srcRect.x, sy = srcRect.y, w = srcRect.w, h = srcRect.h;
    if (sx < 0) {
        w += sx;
        x -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        y -= sy;
        sy = 0;
    }
    w = std::min(w, src->w - sx);
    h = std::min(h, src->h - sy);
    const SDL_Rect bounds = Bounds(dst, clip);
    if (x < bounds.x) {
        w -= bounds.x - x;
        sx += bounds.x - x;
        x = bounds.x;
    }
    if (y < bounds.y) {
        h -= bounds.y - y;
        sy += bounds.y - y;
        y = bounds.y;
    }
    w = std::min(w, bounds.x + bounds.w - x);
    h = std::min(h, bounds.y + bounds.h - y);
    if (w <= 0 || h <= 0)
        return;

    Locked lockDst(dst);
    Locked lockSrc(const_cast<SDL_Surface*>(src));
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
    const Lanes mod{{tint.b, tint.g, tint.r, tint.a}};
    if (cover && !blend && !tinted && cover->a != 0 && cover->a != 255) {
        // One pass instead of a copy and then a pass of the cover over the copy.
        const Lanes premultiplied = Premultiplied(*cover);
        for (int row = 0; row < h; ++row)
            FillBlendRow(Row(src, sx, sy + row), Row(dst, x, y + row), w, premultiplied, cover->a);
        return;
    }
    for (int row = 0; row < h; ++row) {
        const Pixel* s = Row(src, sx, sy + row);
        Pixel* d = Row(dst, x, y + row);
        if (blend && spans) {
            const RowSpan& span = spans[sy + row];
            const int from = std::max(0, span.begin - sx), to = std::min(w, span.end - sx);
            if (from >= to)
                continue;
            if (tinted)
                BlendTintedRow(s + from, d + from, to - from, mod);
            else
                BlendPlainRow(s + from, d + from, to - from);
            continue;
        }
        WriteRow(s, d, w, blend, tinted, mod);
    }
}

} // namespace corvane

namespace corvane {
namespace {

// Where SDL's linear scaler samples along one side: `srcN` source pixels over `dstN`, in
// 1/65536 of a source pixel. The first destination pixel's centre is mapped into the source
// (rounded as the scaler rounds it) and moved back half a pixel to the corner the weights are
// measured from.
struct Steps {
    int start, step;
};

Steps ScaleSteps(int srcN, int dstN) {
    const int step = static_cast<int>((static_cast<std::uint32_t>(srcN) << 16) /
                                      static_cast<std::uint32_t>(dstN));
    const int centre = static_cast<int>((std::int64_t{step} * 0x8000 + 0x8000) >> 16);
    return {centre - 0x8000, step};
}

// The source pixel at or left of a position and the weight (of 128) of the one after it.
// Positions before the first pixel's centre take the first pixel and those past the last
// but one take the last, whole.
struct Sample {
    int index;
    unsigned next;
};

Sample SampleAt(int position, int srcN) {
    if (position < 0)
        return {0, 0};
    const auto fixed = static_cast<std::uint32_t>(position);
    const int index = static_cast<int>(fixed >> 16);
    if (index > srcN - 2)
        return {srcN - 1, 0};
    return {index, (fixed >> 9) & 127u};
}

#if defined(__SSE2__)
// Four pixels of one row weighed against four of the next: the sums of their bytes, the first
// two pixels' in `lo`, the last two's in `hi`.
inline void WeighFour(const Pixel* a, const Pixel* b, __m128i up, __m128i low, __m128i& lo,
                      __m128i& hi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(av, zero), up),
                       _mm_mullo_epi16(_mm_unpacklo_epi8(bv, zero), low));
    hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(av, zero), up),
                       _mm_mullo_epi16(_mm_unpackhi_epi8(bv, zero), low));
}
#endif

// One row of the source weighed against the next by `upper` and `lower` (which add up to 128):
// four sums per pixel, in the order of the pixel's bytes in memory.
void VerticalSums(const Pixel* a, const Pixel* b, int n, unsigned upper, unsigned lower,
                  std::uint16_t* sums) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i up = _mm_set1_epi16(static_cast<short>(upper));
    const __m128i low = _mm_set1_epi16(static_cast<short>(lower));
    for (; i + 4 <= n; i += 4) {
        __m128i lo, hi;
        WeighFour(a + i, b + i, up, low, lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * i + 8), hi);
    }
#endif
    for (; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            sums[4 * i + c] = static_cast<std::uint16_t>(upper * Channel(a[i], 8 * c) +
                                                         lower * Channel(b[i], 8 * c));
}

// The same with no scaling across: each sum is the pixel, so it is only brought back to bytes.
void VerticalRow(const Pixel* a, const Pixel* b, int n, unsigned upper, unsigned lower,
                 Pixel* out) {
    int i = avx2::Available() ? avx2::VerticalRow(a, b, n, upper, lower, out) : 0;
#if defined(__SSE2__)
    const __m128i up = _mm_set1_epi16(static_cast<short>(upper));
    const __m128i low = _mm_set1_epi16(static_cast<short>(lower));
    for (; i + 4 <= n; i += 4) {
        __m128i lo, hi;
        WeighFour(a + i, b + i, up, low, lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 7), _mm_srli_epi16(hi, 7)));
    }
#endif
    for (; i < n; ++i) {
        Pixel p = 0;
        for (int c = 0; c < 4; ++c)
            p |= ((upper * Channel(a[i], 8 * c) + lower * Channel(b[i], 8 * c)) >> 7) << (8 * c);
        out[i] = p;
    }
}

// Each destination pixel from the sums of its column and the next, weighed by the column's
// weights: (left * sum + right * next) / 128 / 128, rounded down.
void HorizontalRow(const std::uint16_t* sums, const ScaleScratch::Column* columns, int n,
                   Pixel* out) {
    int i = 0;
#if defined(__SSE2__)
    const auto one = [&](const ScaleScratch::Column& c) {
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * c.index));
        const __m128i pairs = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        return _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(static_cast<int>(c.weights))),
                              14);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i lo = _mm_packs_epi32(one(columns[i]), one(columns[i + 1]));
        const __m128i hi = _mm_packs_epi32(one(columns[i + 2]), one(columns[i + 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const std::uint16_t* s = sums + 4 * columns[i].index;
        const unsigned left = columns[i].weights & 0xFFFFu, right = columns[i].weights >> 16;
        Pixel p = 0;
        for (int c = 0; c < 4; ++c)
            p |= ((left * s[c] + right * s[4 + c]) >> 14) << (8 * c);
        out[i] = p;
    }
}

} // namespace

void CopyUnderCover(const SDL_Surface* src, SDL_Point from, SDL_Surface* dst, const SDL_Rect& rows,
                    SDL_Color cover, const RowSpan* spans, const int* first) {
    Locked lockDst(dst);
    Locked lockSrc(const_cast<SDL_Surface*>(src));
    const Lanes premultiplied = Premultiplied(cover);
    for (int row = 0; row < rows.h; ++row) {
        const Pixel* s = Row(src, from.x, from.y + row);
        Pixel* d = Row(dst, rows.x, rows.y + row);
        int x = 0; // in columns of `rows`
        for (int k = first[row]; k < first[row + 1]; ++k) {
            const int begin = spans[k].begin - rows.x, end = spans[k].end - rows.x;
            FillBlendRow(s + x, d + x, begin - x, premultiplied, cover.a);
            std::memcpy(d + begin, s + begin,
                        static_cast<std::size_t>(end - begin) * sizeof(Pixel));
            x = end;
        }
        FillBlendRow(s + x, d + x, rows.w - x, premultiplied, cover.a);
    }
}

void CoverSpans(SDL_Surface* dst, const SDL_Rect& rows, SDL_Color cover, const RowSpan* spans,
                const int* first) {
    Locked lockDst(dst);
    const Lanes premultiplied = Premultiplied(cover);
    for (int row = 0; row < rows.h; ++row)
        for (int k = first[row]; k < first[row + 1]; ++k) {
            Pixel* d = Row(dst, spans[k].begin, rows.y + row);
            FillBlendRow(d, d, spans[k].end - spans[k].begin, premultiplied, cover.a);
        }
}

bool PlaceScaledCopy(int srcW, int srcH, const SDL_Rect& srcRect, const SDL_Rect& dstRect,
                     int surfaceW, int surfaceH, const SDL_Rect& clip, ScaledCopy& out) {
    const SDL_Rect texture{0, 0, srcW, srcH};
    SDL_Rect from{0, 0, 0, 0};
    if (!SDL_IntersectRect(&srcRect, &texture, &from) || dstRect.w <= 0 || dstRect.h <= 0)
        return false;
    if (dstRect.x < 0 || dstRect.y < 0 || dstRect.x + dstRect.w > surfaceW ||
        dstRect.y + dstRect.h > surfaceH) {
        // Scaled whole into a picture of its own, which is then drawn cut to the clip.
        out = {from, dstRect, clip};
        return true;
    }
    // Cut to the clip first, the source in proportion, in floating point; both rectangles are
    // rounded to whole pixels afterwards. One axis at a time: source from s0 to s1, placed from
    // d0 to d1 (relative to the clip's start), cut to the clip's extent.
    const auto cut = [](double& s0, double& s1, double& d0, double& d1, double scale, int start,
                        int extent) {
        if (d0 < 0) {
            s0 -= d0 / scale;
            d0 = 0;
        }
        if (d1 > extent) {
            s1 -= (d1 - extent) / scale;
            d1 = extent;
        }
        d0 += start;
        d1 += start;
    };
    double sx0 = from.x, sy0 = from.y;
    double sx1 = sx0 + from.w, sy1 = sy0 + from.h;
    double dx0 = dstRect.x - clip.x, dy0 = dstRect.y - clip.y;
    double dx1 = dx0 + dstRect.w, dy1 = dy0 + dstRect.h;
    cut(sx0, sx1, dx0, dx1, static_cast<double>(dstRect.w) / from.w, clip.x, clip.w);
    cut(sy0, sy1, dy0, dy1, static_cast<double>(dstRect.h) / from.h, clip.y, clip.h);
    const auto whole = [](double v) { return static_cast<int>(std::round(v)); };
    SDL_Rect source{whole(sx0), whole(sy0), whole(sx1 - sx0), whole(sy1 - sy0)};
    SDL_Rect placed{whole(dx0), whole(dy0), whole(dx1 - dx0), whole(dy1 - dy0)};
    if (!SDL_IntersectRect(&texture, &source, &source) ||
        !SDL_IntersectRect(&clip, &placed, &placed))
        return false;
    out = {source, placed, placed};
    return true;
}

void ScaleSurfaceRect(const SDL_Surface* src, const ScaledCopy& copy, SDL_Surface* dst,
                      const SDL_Rect& clip, SDL_Color tint, bool blend, ScaleScratch& scratch) {
    const SDL_Rect& from = copy.from;
    const SDL_Rect whole{0, 0, src->w, src->h};
    SDL_Rect inside{0, 0, 0, 0};
    if (from.w <= 0 || from.h <= 0 || copy.to.w <= 0 || copy.to.h <= 0 ||
        !SDL_IntersectRect(&from, &whole, &inside) || inside.w != from.w || inside.h != from.h)
        return;
    const SDL_Rect bounds = Bounds(dst, clip);
    SDL_Rect area{0, 0, 0, 0};
    if (!SDL_IntersectRect(&copy.to, &copy.clip, &area) ||
        !SDL_IntersectRect(&area, &bounds, &area))
        return;

    Locked lockDst(dst);
    Locked lockSrc(const_cast<SDL_Surface*>(src));
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
    const Lanes mod{{tint.b, tint.g, tint.r, tint.a}};
    const bool plain = !blend && !tinted;
    const Steps across = ScaleSteps(from.w, copy.to.w), down = ScaleSteps(from.h, copy.to.h);
    // The visible columns of the scaled picture, and the source columns they read.
    const int first = area.x - copy.to.x, count = area.w;
    const bool sameWidth = from.w == copy.to.w;
    int lo = first, last = first + count - 1;
    if (!sameWidth) {
        scratch.columns.resize(static_cast<std::size_t>(count));
        lo = SampleAt(across.start + first * across.step, from.w).index;
        for (int i = 0; i < count; ++i) {
            const Sample s = SampleAt(across.start + (first + i) * across.step, from.w);
            scratch.columns[static_cast<std::size_t>(i)] = {s.index - lo,
                                                            (128u - s.next) | (s.next << 16)};
        }
        last = scratch.columns.back().index + lo;
        // The sums of the column after the last are read too; past the source it weighs
        // nothing and stays zero.
        scratch.sums.assign(4 * static_cast<std::size_t>(last - lo + 2), 0);
    }
    if (!plain)
        scratch.row.resize(static_cast<std::size_t>(count));
    // Each column reads the one after it as well, as far as the source goes.
    const int readable = std::min(last + 1, from.w - 1) - lo + 1;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const Sample s = SampleAt(down.start + (y - copy.to.y) * down.step, from.h);
        const Pixel* a = Row(src, from.x + lo, from.y + s.index);
        const Pixel* b = s.next ? Row(src, from.x + lo, from.y + s.index + 1) : a;
        Pixel* d = Row(dst, area.x, y);
        Pixel* out = plain ? d : scratch.row.data();
        if (sameWidth) {
            VerticalRow(a, b, count, 128 - s.next, s.next, out);
        } else {
            VerticalSums(a, b, readable, 128 - s.next, s.next, scratch.sums.data());
            HorizontalRow(scratch.sums.data(), scratch.columns.data(), count, out);
        }
        if (plain)
            continue;
        WriteRow(out, d, count, blend, tinted, mod);
    }
}

} // namespace corvane
