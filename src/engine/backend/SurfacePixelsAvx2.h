#pragma once
// The AVX2 row loops behind SurfacePixels. Each does the whole groups of eight pixels at the
// start of a row and returns how many pixels it did; the rest is left to the caller. They may
// be called only when Available() says the processor has AVX2.

#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define CORVANE_SURFACE_AVX2 1
#else
#define CORVANE_SURFACE_AVX2 0
#endif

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
#endif

} // namespace corvane::avx2
