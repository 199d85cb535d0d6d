/*
 * Checks which texts GameState::FromJson accepts and what reason it gives when it refuses one. A
 * result that holds a value means acceptance; on refusal the reason is read from the string passed
 * by pointer. One test takes its expected verdicts from nlohmann::json::accept, the others fix
 * theirs by hand for nesting, white space and error positions. The tests share no state, so they
 * can run in any order.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/state/GameState.h"

namespace corvane::game {
namespace {

// On syntax the save text reader must agree with a widely used JSON reader. Each value is put
// under a key the record does not know, so only the syntax decides.
TEST(SaveTextSyntax, AcceptsAndRefusesTheSameTextsAsAReferenceReader) {
    // A doubled backslash reaches the reader as a JSON escape, while \t, \n and \xNN are turned by
    // C++ into raw bytes inside the text. Both forms are needed, since a reader handles them on
    // different paths.
    const char* values[] = {
        "0",
        "-0",
        "-0.0",
        "1E5",
        "1e-5",
        "2.5E+3",
        "99999999999999999999",
        "-9223372036854775809",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+",
        "+1",
        "0x10",
        "1.5.2",
        "--1",
        "true",
        "false",
        "null",
        "tru",
        "nul",
        "True",
        "NaN",
        "Infinity",
        "\"\"",
        "\"plain\"",
        "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
        "\"\\u00e9\\u20AC\"",
        "\"\\ud83d\\udd0e\"",
        "\"\\ud83d\"",
        "\"\\udd0e\"",
        "\"\\ud83dx\"",
        "\"\\u12\"",
        "\"\\x41\"",
        "\"\\q\"",
        "\"tab\there\"",
        "\"line\nbreak\"",
        "\"caf\xC3\xA9\"",
        "\"\xF0\x9F\x94\x8E\"",
        "\"\xFF\"",
        "\"\xC3\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"open",
        "[]",
        "[1,2]",
        "[[[]]]",
        "[1,]",
        "[,1]",
        "[1 2]",
        "{}",
        "{\"a\":1}",
        "{\"a\":1,}",
        "{,}",
        "{\"a\"}",
        "{\"a\":}",
        "{'a':1}",
        "{a:1}",
        "{\"a\":1 \"b\":2}",
        "[",
        "]",
        "{\"a\":[}",
        "[{]}",
        "{\"a\":{\"b\":[1,{\"c\":null}]}}",
    };
    for (const char* value : values) {
        std::string text = std::string("{\"extra\":") + value + "}";
        bool reference = nlohmann::json::accept(text);
        std::string error;
        bool ours = GameState::FromJson(text, &error).has_value();
        // No verdict is written in the table, so a new value needs only its text. EXPECT lets the
        // loop go on, so one run lists every disagreement.
        EXPECT_EQ(ours, reference) << text << "\nour reason: " << error;
    }
}

TEST(SaveTextSyntax, DeepNestingUnderAnUnknownKeyIsSkippedWithoutExhaustingTheStack) {
    const std::size_t depth = 200000;
    std::string nested = std::string(depth, '[') + std::string(depth, ']');
    std::string error;
    // The known key after the nested value shows that reading resumes behind the skipped part.
    EXPECT_TRUE(GameState::FromJson("{\"extra\":" + nested + ",\"pushes\":1}", &error)) << error;
    // With one ']' too few, the outermost array is still open when the closing '}' arrives, hence
    // the reason checked below.
    std::string unbalanced = std::string(depth, '[') + std::string(depth - 1, ']');
    EXPECT_FALSE(GameState::FromJson("{\"extra\":" + unbalanced + "}", &error));
    EXPECT_NE(error.find("',' or ']' was expected"), std::string::npos) << error;
}

// Form feed and vertical tab count as space for std::isspace but not in JSON, so a reader built on
// that function would fail here.
TEST(SaveTextSyntax, WhiteSpaceIsOnlySpaceTabAndLineBreaks) {
    EXPECT_TRUE(GameState::FromJson(" \t\r\n{ \t\r\n} \t\r\n").has_value());
    EXPECT_FALSE(GameState::FromJson("{\f}").has_value());
    EXPECT_FALSE(GameState::FromJson("{\v}").has_value());
}

TEST(SaveTextSyntax, TheReasonNamesLineAndColumn) {
    std::string error;
    // Columns count from 1 and restart on each line: two blanks, "anger" in quotes, a colon and a
    // blank fill 1 to 11, so the bad literal starts at 12.
    EXPECT_FALSE(GameState::FromJson("{\n  \"pushes\": 1,\n  \"anger\": tru\n}", &error));
    EXPECT_NE(error.find("line 3, column 12"), std::string::npos) << error;
}

TEST(SaveTextSyntax, TheReasonSaysWhatWasExpectedWhereTheTextGoesWrong) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // A bad literal is reported at its start, so 12x gives column 11 and not the x at 13. Text
    // that ends early is reported one past its last character: {"extra":[1, has 12, giving column
    // 13.
    const Case cases[] = {
        {"{\"pushes\" 1}", "column 11: ':' was expected after the key"},
        {"{1:2}", "column 2: a key in double quotes was expected"},
        {"{\"pushes\":1,}", "column 13: a key in double quotes was expected"},
        {"{\"pushes\":1 \"anger\":true}", "column 13: ',' or '}' was expected"},
        {"{\"extra\":[1}", "column 12: ',' or ']' was expected"},
        {"{\"extra\":[1,", "column 13: the text ends inside an object or array"},
        {"{}{}", "column 3: the text goes on after the value"},
        {"{\"pushes\":12x}", "column 11: invalid literal"},
        {"", "column 1: the text ends where a value was expected"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(GameState::FromJson(c.text, &error).has_value()) << c.text;
        EXPECT_NE(error.find(std::string("line 1, ") + c.reason), std::string::npos)
            << c.text << "\ngave: " << error;
    }
}

} // namespace
} // namespace corvane::game
