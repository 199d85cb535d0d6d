/*
 * Checks the number source behind the static Random functions. The tests seed it before they draw,
 * so results do not depend on the order in which tests run. Besides repeatability they settle the
 * ends of the ranges: the integer maximum is excluded, whereas a float result may equal either
 * end.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/services/Random.h"

namespace corvane {
namespace {

std::vector<double> Draws(std::uint64_t seed) {
    Random::SetSeed(seed);
    std::vector<double> draws;
    // Mixing three kinds of draw means that a change in how much of the sequence one kind takes
    // shifts the values after it.
    for (int i = 0; i < 50; ++i) {
        draws.push_back(Random::Range(0, 1000));
        draws.push_back(Random::Range(2.0f, 4.0f));
        draws.push_back(Random::Value01());
    }
    return draws;
}

TEST(Random, TheSameSeedGivesTheSameNumbers) {
    EXPECT_EQ(Draws(42), Draws(42));
    EXPECT_NE(Draws(42), Draws(43));
    Random::SetSeed(7);
    EXPECT_EQ(Random::Seed(), 7u);
}

TEST(Random, TheSequenceIsFixedAcrossBuildsAndMachines) {
    // mt19937_64's 10000th output from the default seed is fixed by the C++ standard.
    Random::SetSeed(5489);
    for (int i = 0; i < 9999; ++i)
        Random::Next();
    EXPECT_EQ(Random::Next(), 9981545732273789042ull);
}

TEST(Random, IntRangeExcludesItsMaximumAndReachesEveryValue) {
    Random::SetSeed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int r = Random::Range(-3, 4);
        ASSERT_GE(r, -3);
        ASSERT_LT(r, 4);
        seen.insert(r);
    }
    // From -3 up to but not including 4 there are seven integers.
    EXPECT_EQ(seen.size(), 7u);
    // An empty or reversed integer range gives back its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
    // The width of this range, 4294967295, does not fit an int.
    int wide = Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Random, FloatRangeStaysWithinBothEndsEvenReversed) {
    Random::SetSeed(2);
    for (int i = 0; i < 2000; ++i) {
        float up = Random::Range(2.0f, 4.0f);
        ASSERT_GE(up, 2.0f);
        ASSERT_LE(up, 4.0f);
        float down = Random::Range(1.0f, -1.0f);
        ASSERT_GE(down, -1.0f);
        ASSERT_LE(down, 1.0f);
        float unit = Random::Value01();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
    }
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

} // namespace
} // namespace corvane
