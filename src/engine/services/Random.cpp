#include "engine/services/Random.h"

#include <random>

namespace corvane {

namespace {

struct RandomState {
    std::uint64_t seed = 0;
    std::mt19937_64 engine{0};
};

RandomState& State() {
    static RandomState state;
    return state;
}

} // namespace

void Random::SetSeed(std::uint64_t seed) {
    State().seed = seed;
    State().engine.seed(seed);
}

std::uint64_t Random::Seed() {
    return State().seed;
}

std::uint64_t Random::Next() {
    return State().engine();
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min)
        return min;
    std::uint64_t span = std::uint64_t(std::int64_t(maxExclusive) - std::int64_t(min));
    // Rejecting the top sliver of outputs keeps every value of the span equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw;
    do {
        draw = Next();
    } while (draw >= limit);
    return int(std::int64_t(min) + std::int64_t(draw % span));
}

float Random::Value01() {
    // 24 bits fill a float's significand; dividing by 2^24 - 1 makes both 0 and 1 reachable.
    constexpr std::uint32_t STEPS = (1u << 24) - 1;
    std::uint32_t draw = std::uint32_t(Next() >> 40);
    return float(draw) / float(STEPS);
}

float Random::Range(float min, float maxInclusive) {
    float t = Value01();
    float value = min + (maxInclusive - min) * t;
    // Rounding in the product can step just past an end; keep the promise of the bounds.
    float low = min < maxInclusive ? min : maxInclusive;
    float high = min < maxInclusive ? maxInclusive : min;
    return value < low ? low : (value > high ? high : value);
}

} // namespace corvane
