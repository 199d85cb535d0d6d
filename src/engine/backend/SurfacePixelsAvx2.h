#pragma once
// The AVX2 row loops behind SurfacePixels, eight pixels at a time. Each returns how many pixels
// of the row it did and leaves the rest to the caller: the blends do the whole row (its last
// few pixels as a group of eight of their own), the tinted copy only the whole groups of eight.
// They may be called only when Available() says the processor has AVX2.

#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define CORVANE_SURFACE_AVX2 1
#else
#define CORVANE_SURFACE_AVX2 0
#endif

namespace corvane {

/// `inverse` / 255 as a fraction of 65536, rounded up, for `inverse` below 255: the high half of
/// byte * 256 * it, shifted down by 8, is byte * inverse / 255 rounded down - exactly, for every
/// byte, since rounding the fraction up adds less than 1/255 to any product.
constexpr unsigned FractionOf255(unsigned inverse) {
    return (inverse * 65536u + 254u) / 255u;
}

} // namespace corvane

namespace corvane::avx2 {

#if CORVANE_SURFACE_AVX2
inline bool Available() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
int FillBlendRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned premultiplied[4],
                 unsigned alpha);
int BlendPlainRow(const std::uint32_t* s, std::uint32_t* d, int n);
int BlendTintedRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned tint[4]);
int CopyTintedRow(const std::uint32_t* s, std::uint32_t* d, int n, const unsigned tint[4]);
int VerticalRow(const std::uint32_t* a, const std::uint32_t* b, int n, unsigned upper,
                unsigned lower, std::uint32_t* out);
#else
inline bool Available() {
    return false;
}
inline int FillBlendRow(const std::uint32_t*, std::uint32_t*, int, const unsigned*, unsigned) {
    return 0;
}
inline int BlendPlainRow(const std::uint32_t*, std::uint32_t*, int) {
    return 0;
}
inline int BlendTintedRow(const std::uint32_t*, std::uint32_t*, int, const unsigned*) {
    return 0;
}
inline int CopyTintedRow(const std::uint32_t*, std::uint32_t*, int, const unsigned*) {
    return 0;
}
inline int VerticalRow(const std::uint32_t*, const std::uint32_t*, int, unsigned, unsigned,
                       std::uint32_t*) {
    return 0;
}
#endif

} // namespace corvane::avx2
