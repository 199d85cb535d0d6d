/*
 * Plain value types whose operators return new values and leave their operands unchanged; nothing
 * here clamps a colour to its range.
 */
#pragma once
// Small value types shared by every layer: colours as four floats from 0 to 1, 2D and 3D vectors.

namespace corvane {

struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
    // Compares floats exactly, so two colours that differ only by rounding are unequal.
    friend bool operator==(const Colour&, const Colour&) = default;
    Colour WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Colour White() { return {1, 1, 1, 1}; }
    static constexpr Colour Black() { return {0, 0, 0, 1}; }
    static constexpr Colour Clear() { return {0, 0, 0, 0}; }
};

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Multiplies axis by axis, giving a vector and not a dot product: {1, 2, 3} scaled by {2, 0,
    // 1} is {2, 0, 3}.
    Vec3 Scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
};

} // namespace corvane
