#include "engine/effects/LookPass.h"

#include <algorithm>
#include <array>
#include <cmath>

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
        m[r * 4 + 3] =
            a[r * 4 + 0] * b[3] + a[r * 4 + 1] * b[7] + a[r * 4 + 2] * b[11] + a[r * 4 + 3];
    }
    return m;
}

Matrix ColourOf(const LookProfile& p, float w) {
    const float s = 1 + (p.saturation - 1) * w;
    const float k = 1 + (p.contrast - 1) * w;
    const float b = 1 + (p.brightness - 1) * w;
    const float a = std::clamp(p.tint.a, 0.0f, 1.0f) * w;
    const float luma[3] = {0.2126f, 0.7152f, 0.0722f};
    Matrix saturation{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            saturation[r * 4 + c] = (1 - s) * luma[c] + (r == c ? s : 0.0f);
    const Matrix contrast{k, 0, 0, 0.5f * (1 - k), 0, k, 0, 0.5f * (1 - k),
                          0, 0, k, 0.5f * (1 - k)};
    const float t[3] = {1 - a + a * p.tint.r, 1 - a + a * p.tint.g, 1 - a + a * p.tint.b};
    const Matrix tintAndBrightness{b * t[0], 0, 0, 0, 0, b * t[1], 0, 0, 0, 0, b * t[2], 0};
    return After(tintAndBrightness, After(contrast, saturation));
}

inline std::uint32_t Clamp255(std::int32_t v) {
    return std::uint32_t(std::clamp(v, 0, 255));
}

} // namespace

void LookPass::Apply(std::uint32_t* pixels, int width, int height, int pitch,
                     const std::vector<DrawLook>& looks) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    Matrix colour = Identity();
    float vignette = 0;
    float vr = 0, vg = 0, vb = 0, vWeight = 0;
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
            vignette = std::max(vignette, v);
        }
    }
    if (!any)
        return;
    if (vWeight > 0) {
        vr /= vWeight;
        vg /= vWeight;
        vb /= vWeight;
    }

    // Fixed point, 16 fractional bits; offsets in 0..255 units.
    std::int32_t m[12];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r * 4 + c] = std::int32_t(std::lround(colour[r * 4 + c] * 65536.0f));
        m[r * 4 + 3] = std::int32_t(std::lround(colour[r * 4 + 3] * 255.0f * 65536.0f)) + 32768;
    }

    // The vignette's strength at a pixel is a curve of its squared distance from the centre,
    // each axis measured in 0..255 so the two parts add: edgeX + edgeY indexes the curve.
    const bool vignetted = vignette > 0;
    if (vignetted) {
        edgeX_.resize(size_t(width));
        edgeY_.resize(size_t(height));
        for (int x = 0; x < width; ++x) {
            const float u = (2.0f * (float(x) + 0.5f) / float(width)) - 1.0f;
            edgeX_[size_t(x)] = std::uint16_t(std::lround(u * u * 255.0f));
        }
        for (int y = 0; y < height; ++y) {
            const float u = (2.0f * (float(y) + 0.5f) / float(height)) - 1.0f;
            edgeY_[size_t(y)] = std::uint16_t(std::lround(u * u * 255.0f));
        }
        vignetteOf_.resize(511);
        for (int d = 0; d < 511; ++d) {
            // Clear in the middle, rising smoothly from half way out to the corners.
            const float t = std::clamp((float(d) / 510.0f - 0.15f) / 0.85f, 0.0f, 1.0f);
            vignetteOf_[size_t(d)] =
                std::uint16_t(std::lround(t * t * (3 - 2 * t) * vignette * 256));
        }
    }
    const std::int32_t cr = std::int32_t(std::lround(vr * 255)),
                       cg = std::int32_t(std::lround(vg * 255)),
                       cb = std::int32_t(std::lround(vb * 255));

    float amplitude = 0, speed = 0, length = 120, phaseTime = 0;
    for (const DrawLook& look : looks) {
        const float w = std::clamp(look.weight, 0.0f, 1.0f);
        if (w > 0 && look.profile.waveAmplitude != 0) {
            amplitude += look.profile.waveAmplitude * w;
            speed = look.profile.waveSpeed;
            length = std::max(1.0f, look.profile.waveLength);
            phaseTime = float(look.time);
        }
    }
    const float scale = float(height) / 1080.0f;
    const bool waved = std::abs(amplitude * scale) >= 0.5f;
    if (waved)
        row_.resize(size_t(width));

    for (int y = 0; y < height; ++y) {
        std::uint32_t* line = pixels + size_t(y) * size_t(pitch);
        const std::uint32_t* from = line;
        int shift = 0;
        if (waved) {
            shift = int(std::lround(
                amplitude * scale *
                std::sin(6.2831853f * float(y) / (length * scale) + phaseTime * speed)));
            std::copy(line, line + width, row_.begin());
            from = row_.data();
        }
        const std::uint16_t ey = vignetted ? edgeY_[size_t(y)] : 0;
        for (int x = 0; x < width; ++x) {
            const int sx = shift == 0 ? x : std::clamp(x + shift, 0, width - 1);
            const std::uint32_t p = from[sx];
            const std::int32_t r = std::int32_t((p >> 16) & 0xff),
                               g = std::int32_t((p >> 8) & 0xff), b = std::int32_t(p & 0xff);
            std::int32_t nr = Clamp255((m[0] * r + m[1] * g + m[2] * b + m[3]) >> 16);
            std::int32_t ng = Clamp255((m[4] * r + m[5] * g + m[6] * b + m[7]) >> 16);
            std::int32_t nb = Clamp255((m[8] * r + m[9] * g + m[10] * b + m[11]) >> 16);
            if (vignetted) {
                const std::int32_t v = vignetteOf_[size_t(edgeX_[size_t(x)] + ey)];
                nr = (nr * (256 - v) + cr * v) >> 8;
                ng = (ng * (256 - v) + cg * v) >> 8;
                nb = (nb * (256 - v) + cb * v) >> 8;
            }
            line[x] = (p & 0xff000000u) | (std::uint32_t(nr) << 16) | (std::uint32_t(ng) << 8) |
                      std::uint32_t(nb);
        }
    }
}

} // namespace corvane
