/*
 * Changes a finished picture in place: it grades the colours, lays a vignette over them and shifts
 * rows sideways in a wave. Apply first folds the weighted looks into one colour matrix, one
 * vignette and one wave, then turns the matrix into integers and works row by row. A waved row is
 * copied shifted into row_ before it is coloured back into the picture. The vignette's shape
 * depends only on the size, so Shape keeps it from one call to the next.
 */
#include "engine/effects/LookPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace corvane {

namespace {

using Matrix = std::array<float, 12>; // three rows of (r, g, b, offset), offsets in 0..1

Matrix Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}

// a after b: (a ∘ b)(c) = a(b(c)).
Matrix After(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r * 4 + c] = a[r * 4 + 0] * b[0 * 4 + c] + a[r * 4 + 1] * b[1 * 4 + c] +
                           a[r * 4 + 2] * b[2 * 4 + c];
        // The offset of b passes through a's three factors before a's own offset is added.
        m[r * 4 + 3] =
            a[r * 4 + 0] * b[3] + a[r * 4 + 1] * b[7] + a[r * 4 + 2] * b[11] + a[r * 4 + 3];
    }
    return m;
}

// The weight draws each setting towards its neutral value, so w = 0 gives the identity. Saturation
// acts first, then contrast, then tint and brightness; the order matters because contrast has an
// offset.
Matrix ColourOf(const LookProfile& p, float w) {
    const float s = 1 + (p.saturation - 1) * w;
    const float k = 1 + (p.contrast - 1) * w;
    const float b = 1 + (p.brightness - 1) * w;
    const float a = std::clamp(p.tint.a, 0.0f, 1.0f) * w;
    const float luma[3] = {0.2126f, 0.7152f, 0.0722f};
    Matrix saturation{};
    // Each row sums to 1 because the luma weights do, so greys keep their value at any saturation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            saturation[r * 4 + c] = (1 - s) * luma[c] + (r == c ? s : 0.0f);
    // Contrast turns about middle grey: k = 2 gives the offset -0.5, so 0.5 stays 0.5 and 0.75
    // becomes 1.
    const Matrix contrast{k, 0, 0, 0.5f * (1 - k), 0, k, 0, 0.5f * (1 - k),
                          0, 0, k, 0.5f * (1 - k)};
    const float t[3] = {1 - a + a * p.tint.r, 1 - a + a * p.tint.g, 1 - a + a * p.tint.b};
    const Matrix tintAndBrightness{b * t[0], 0, 0, 0, 0, b * t[1], 0, 0, 0, 0, b * t[2], 0};
    return After(tintAndBrightness, After(contrast, saturation));
}

struct RowColour {
    std::int32_t m[12]; // 16 fractional bits; offsets in 0..255 units, rounding included
    std::int32_t vr, vg, vb, strength; // vignette colour 0..255, strength 0..256
};

// The two loops below are written for the compiler to vectorise; a processor with AVX2 gets
// its own copy of each (on x86-64, the only target that has it).
#if defined(__x86_64__)
#define CORVANE_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CORVANE_AVX2_CLONES
#endif
// Colours one row of `n` pixels and keeps the top byte. Each pixel is read whole before it is
// written, so `from` and `to` may be the same row.
CORVANE_AVX2_CLONES void ColourRow(const std::uint32_t* from, std::uint32_t* to, int n,
                                   const RowColour& c) {
    const std::int32_t m0 = c.m[0], m1 = c.m[1], m2 = c.m[2], m3 = c.m[3];
    const std::int32_t m4 = c.m[4], m5 = c.m[5], m6 = c.m[6], m7 = c.m[7];
    const std::int32_t m8 = c.m[8], m9 = c.m[9], m10 = c.m[10], m11 = c.m[11];
    for (int x = 0; x < n; ++x) {
        const std::uint32_t p = from[x];
        const std::int32_t r = std::int32_t((p >> 16) & 0xff);
        const std::int32_t g = std::int32_t((p >> 8) & 0xff);
        const std::int32_t b = std::int32_t(p & 0xff);
        std::int32_t nr = (m0 * r + m1 * g + m2 * b + m3) >> 16;
        std::int32_t ng = (m4 * r + m5 * g + m6 * b + m7) >> 16;
        std::int32_t nb = (m8 * r + m9 * g + m10 * b + m11) >> 16;
        // Contrast and brightness can push a channel out of its byte, where it would spill into
        // its neighbours when packed.
        nr = nr < 0 ? 0 : (nr > 255 ? 255 : nr);
        ng = ng < 0 ? 0 : (ng > 255 ? 255 : ng);
        nb = nb < 0 ? 0 : (nb > 255 ? 255 : nb);
        to[x] = (p & 0xff000000u) | (std::uint32_t(nr) << 16) | (std::uint32_t(ng) << 8) |
                std::uint32_t(nb);
    }
}

CORVANE_AVX2_CLONES void ColourRowVignetted(const std::uint32_t* from, std::uint32_t* to,
                                            const std::uint8_t* shape, int n, const RowColour& c) {
    const std::int32_t m0 = c.m[0], m1 = c.m[1], m2 = c.m[2], m3 = c.m[3];
    const std::int32_t m4 = c.m[4], m5 = c.m[5], m6 = c.m[6], m7 = c.m[7];
    const std::int32_t m8 = c.m[8], m9 = c.m[9], m10 = c.m[10], m11 = c.m[11];
    const std::int32_t vr = c.vr, vg = c.vg, vb = c.vb, s = c.strength;
    for (int x = 0; x < n; ++x) {
        const std::uint32_t p = from[x];
        const std::int32_t r = std::int32_t((p >> 16) & 0xff);
        const std::int32_t g = std::int32_t((p >> 8) & 0xff);
        const std::int32_t b = std::int32_t(p & 0xff);
        std::int32_t nr = (m0 * r + m1 * g + m2 * b + m3) >> 16;
        std::int32_t ng = (m4 * r + m5 * g + m6 * b + m7) >> 16;
        std::int32_t nb = (m8 * r + m9 * g + m10 * b + m11) >> 16;
        nr = nr < 0 ? 0 : (nr > 255 ? 255 : nr);
        ng = ng < 0 ? 0 : (ng > 255 ? 255 : ng);
        nb = nb < 0 ? 0 : (nb > 255 ? 255 : nb);
        // The vignette is mixed in after clamping, so the grading does not alter its colour. Shape
        // 128 at strength 256 gives v = 128, and a channel of 200 under a black vignette becomes
        // 200 * 128 >> 8 = 100.
        const std::int32_t v = (std::int32_t(shape[x]) * s) >> 8; // 0..256
        nr = (nr * (256 - v) + vr * v) >> 8;
        ng = (ng * (256 - v) + vg * v) >> 8;
        nb = (nb * (256 - v) + vb * v) >> 8;
        to[x] = (p & 0xff000000u) | (std::uint32_t(nr) << 16) | (std::uint32_t(ng) << 8) |
                std::uint32_t(nb);
    }
}

} // namespace

void LookPass::Shape(int width, int height) {
    if (shapeW_ == width && shapeH_ == height)
        return;
    shapeW_ = width;
    shapeH_ = height;
    // The vignette's shape: clear in the middle, rising smoothly from part way out to the
    // corners, by the squared distance from the centre with each axis measured 0..1.
    std::vector<float> ex(static_cast<size_t>(width)), ey(static_cast<size_t>(height));
    // Measured at pixel centres, which keeps the shape symmetric: a width of 4 gives u = -0.75,
    // -0.25, 0.25 and 0.75.
    for (int x = 0; x < width; ++x) {
        const float u = (2.0f * (float(x) + 0.5f) / float(width)) - 1.0f;
        ex[size_t(x)] = u * u;
    }
    for (int y = 0; y < height; ++y) {
        const float u = (2.0f * (float(y) + 0.5f) / float(height)) - 1.0f;
        ey[size_t(y)] = u * u;
    }
    shape_.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // d is 0 at the centre and nears 1 in the corners; up to 0.15 the picture stays clear.
            // The middle of an edge has d near 0.5, so t is about 0.41 and the stored value about
            // 94 of 255.
            const float d = (ex[size_t(x)] + ey[size_t(y)]) * 0.5f;
            const float t = std::clamp((d - 0.15f) / 0.85f, 0.0f, 1.0f);
            shape_[size_t(y) * size_t(width) + size_t(x)] =
                std::uint8_t(std::lround(t * t * (3 - 2 * t) * 255.0f));
        }
}

// `pitch` counts pixels, not bytes, and must be at least `width`. Looks act in list order, each on
// the result of those before it.
void LookPass::Apply(std::uint32_t* pixels, int width, int height, int pitch,
                     const std::vector<DrawLook>& looks) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    Matrix colour = Identity();
    float vignette = 0;
    float vr = 0, vg = 0, vb = 0, vWeight = 0;
    float amplitude = 0, speed = 0, length = 120, phaseTime = 0;
    bool any = false;
    for (const DrawLook& look : looks) {
        const float w = std::clamp(look.weight, 0.0f, 1.0f);
        if (w <= 0)
            continue;
        any = true;
        colour = After(ColourOf(look.profile, w), colour);
        const float v = std::clamp(look.profile.vignette, 0.0f, 1.0f) * w;
        if (v > 0) {
            // Several vignettes: the strongest sets the strength, their colours mix by it.
            vr += look.profile.vignetteColour.r * v;
            vg += look.profile.vignetteColour.g * v;
            vb += look.profile.vignetteColour.b * v;
            vWeight += v;
            // With weighted strengths of 0.6 for red and 0.2 for blue, the strength is 0.6 and the
            // colour, once divided by vWeight below, is 0.75 red and 0.25 blue.
            vignette = std::max(vignette, v);
        }
        if (look.profile.waveAmplitude != 0) {
            // Amplitudes add up, while speed, length and time come from the last look that has a
            // wave. The length is held to at least 1 because it becomes a divisor.
            amplitude += look.profile.waveAmplitude * w;
            speed = look.profile.waveSpeed;
            length = std::max(1.0f, look.profile.waveLength);
            phaseTime = float(look.time);
        }
    }
    if (!any)
        return;
    if (vWeight > 0) {
        vr /= vWeight;
        vg /= vWeight;
        vb /= vWeight;
    }

    RowColour c{};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            c.m[r * 4 + k] = std::int32_t(std::lround(colour[r * 4 + k] * 65536.0f));
        // Channels run 0..255, so the offset is scaled by 255 as well. The added 32768 is one
        // half, which makes the later shift by 16 round to nearest: contrast 2 on a channel of 100
        // gives 72.5, stored as 73.
        c.m[r * 4 + 3] = std::int32_t(std::lround(colour[r * 4 + 3] * 255.0f * 65536.0f)) + 32768;
    }
    c.vr = std::int32_t(std::lround(vr * 255));
    c.vg = std::int32_t(std::lround(vg * 255));
    c.vb = std::int32_t(std::lround(vb * 255));
    c.strength = std::int32_t(std::lround(vignette * 256));
    const bool vignetted = c.strength > 0;
    if (vignetted)
        Shape(width, height);

    // Wave amplitude and length are in pixels of a picture 1080 high: at height 540 an amplitude
    // of 10 moves rows by up to 5 pixels, and a length of 120 repeats every 60 rows.
    const float scale = float(height) / 1080.0f;
    // Below half a pixel every shift would round to 0, so the copy is skipped.
    const bool waved = std::abs(amplitude * scale) >= 0.5f;
    if (waved)
        row_.resize(size_t(width));

    for (int y = 0; y < height; ++y) {
        std::uint32_t* line = pixels + size_t(y) * size_t(pitch);
        const std::uint32_t* from = line;
        if (waved) {
            const int shift = int(std::lround(
                amplitude * scale *
                std::sin(6.2831853f * float(y) / (length * scale) + phaseTime * speed)));
            // Pixel x shows pixel x + shift of the row as drawn; the edges repeat.
            const int s = std::clamp(shift, -width, width);
            std::uint32_t* out = row_.data();
            if (s >= 0) {
                // With width 10 and s = 3, pixels 3..9 move to 0..6 and pixel 9 fills the last
                // three. At s = width nothing is copied and the edge pixel fills the row.
                std::memcpy(out, line + s, size_t(width - s) * 4);
                std::fill(out + (width - s), out + width, line[width - 1]);
            } else {
                std::fill(out, out - s, line[0]);
                std::memcpy(out - s, line, size_t(width + s) * 4);
            }
            from = out;
        }
        // The shape is packed by `width`, without the picture's pitch. `from` is either the
        // shifted copy or the row itself.
        if (vignetted)
            ColourRowVignetted(from, line, shape_.data() + size_t(y) * size_t(width), width, c);
        else
            ColourRow(from, line, width, c);
    }
}

} // namespace corvane
