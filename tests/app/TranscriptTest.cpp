/*
 * Writes one event per case through a Transcript whose clock is fixed, then reads the file back
 * and compares it line by line, in the order the events were written. The cases pin the exact text
 * of a line: the leading keys, the sorted fields, the escapes, the replaced bytes and the numbers.
 * The whole test rests on lines and cases staying in step.
 */
#include "app/corvane/Transcript.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using corvane::app::Transcript;
using nlohmann::json;

TEST(TranscriptTest, EachEventIsOneLineWithItsKindFrameAndTimeFirstAndItsFieldsInKeyOrder) {
    struct Case {
        const char* what;
        json fields;
        std::string line;
    };
    // Has no closing brace, so each case adds its fields and then the brace itself.
    const std::string head = R"({"event":"k","frame":3,"time":0.05)";
    const Case cases[] = {
        {"no fields", json::object(), head + "}"},
        {"nested values, keys sorted",
         {{"b", 1}, {"a", {{"y", {1, 2.5, true, nullptr}}, {"x", "\xC3\xA9"}}}},
         head + R"(,"a":{"x":"é","y":[1,2.5,true,null]},"b":1})"},
        {"escapes in keys and texts",
         {{"q\"uote", "line\nbreak\t"}},
         head + R"(,"q\"uote":"line\nbreak\t"})"},
        {"bytes that are not UTF-8 replaced",
         {{"text", "bad\xFF"}},
         head + ",\"text\":\"bad\xEF\xBF\xBD\"}"},
        {"numbers of every kind",
         {{"big", std::uint64_t(18446744073709551615u)}, {"neg", -7}, {"f", -0.1}},
         head + R"(,"big":18446744073709551615,"f":-0.1,"neg":-7})"},
        {"a field named as a leading key takes its place",
         {{"z", 1}, {"time", 9}},
         R"({"event":"k","frame":3,"time":9,"z":1})"},
        {"so does one named event",
         {{"event", "other"}},
         R"({"event":"other","frame":3,"time":0.05})"},
    };
    corvane::testing::TempDir dir;
    const auto file = dir / "walk.jsonl";
    {
        Transcript transcript(file.string());
        // Frame 3 and time 0.05 are the values that head expects.
        transcript.SetClock([] { return std::int64_t(3); }, [] { return 0.05; });
        for (const Case& c : cases)
            transcript.Write("k", c.fields);
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (const Case& c : cases) {
        // Stops at a missing line, since the next comparison would otherwise read a stale one.
        ASSERT_TRUE(std::getline(in, line)) << c.what;
        EXPECT_EQ(line, c.line) << c.what;
    }
    EXPECT_FALSE(std::getline(in, line)) << line;
}

} // namespace
