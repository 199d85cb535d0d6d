#pragma once

#include <cstdint>

namespace corvane {

/// The one random number generator of a run. Seeded once (the `--seed` option), it yields the
/// same numbers on every machine and build: the generator is 64-bit Mersenne Twister, whose output
/// the C++ standard fixes, and the mapping to ranges below is our own rather than the library's
/// implementation-defined distributions.
class Random {
public:
    /// Restarts the sequence from `seed`. Before any call the seed is 0.
    static void SetSeed(std::uint64_t seed);

    /// The seed the sequence last restarted from.
    static std::uint64_t Seed();

    /// A uniformly drawn integer with `min` <= r < `maxExclusive`.
    ///
    /// \returns `min` when `maxExclusive` <= `min` (an empty range), without drawing.
    static int Range(int min, int maxExclusive);

    /// A uniformly drawn float between `min` and `maxInclusive`, both ends included. When
    /// `maxInclusive` < `min` the result lies between them just the same.
    static float Range(float min, float maxInclusive);

    /// A uniformly drawn float with 0 <= r <= 1.
    static float Value01();

    /// The next raw 64-bit output of the generator.
    static std::uint64_t Next();
};

} // namespace corvane
