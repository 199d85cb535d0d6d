/*
 * Pins the save text of GameState byte for byte, and the rules for reading it back. FullRecord and
 * the two expected texts are the shared reference: the writer is compared with them first, after
 * which writing a record again serves as a check on the reader and on copying. Read and ReadError
 * wrap FromJson for text that must succeed or must fail. A field added to the record has to be
 * added to FullRecord and both texts as well.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/state/GameState.h"

namespace corvane::game {
namespace {

// Every field differs from its initial value, so a field that is skipped, misnamed or misread
// shows in the text.
GameState FullRecord() {
    GameState state;
    state.currentNode = "Courtroom.Act2";
    state.currentProgram = 17;
    state.episodeNum = 3;
    state.detectMagicUnlocked = true;
    state.protagonist = "Alder Penwick";
    state.location = "Harbour Office";
    state.saveDate = "12/23/2026 - 04:05";
    state.courtroom = 1;
    state.courtState = {"Sweating", "Smug", CourtroomView::Judge, true, true};
    state.testimony = true;
    state.deduction = "Who held the key?";
    state.deductionFields = {"0|the clerk", "2|the ledger"};
    state.testimonyIndex = 4;
    state.currentMusic = "Cross Examination";
    state.pushes = 2;
    state.loadedChar = "Maid";
    state.charEmotion = "Worried";
    state.blackScreen = true;
    state.flashback = true;
    state.anger = true;
    state.loadedCG = "CG/Letter";
    state.psychLocation = "Cell Block";
    state.typewriter = "Day 3, 9:00";
    state.typewriterHovered = true;
    state.psychValue = 5;
    state.psychMax = 8;
    state.insight = -2;
    state.insightMax = 10;
    // The five automatic indices all differ, so a mix-up between two of them shows in the text.
    state.autoOptionIndex = 6;
    state.autoTestimonyIndex = 7;
    state.autoTalkIndex = 8;
    state.autoNPCIndex = 9;
    state.autoLocIndex = 11;
    state.autoOptionInit = true;
    state.autoPresentInit = true;
    state.autoLocInit = true;
    state.autoNPCActDone = true;
    state.autoNPCTalkDone = true;
    state.autoTestimony = true;
    state.autoPressDone = true;
    // The empty first entry must survive as an entry of its own; dropping it would shift the ones
    // after it.
    state.occupantOverrides = {"", "Docks|Fisher|Neutral"};
    state.unlockedClues = {"Torn Letter", "Brass Key"};
    state.unlockedSpells = {"Detect Magic"};
    state.unlockedProfiles = {"Maid"};
    state.locationDialogues = {{"Docks", {"Fisher|Weather", "Fisher|Boats"}}};
    state.locationExaminations = {{"Office", {"|Desk"}}};
    state.stringVars = {{"$name", "Ada \"the quick\""}};
    // One whole number and one fraction with no exact binary form: they must be written as 2.0 and
    // 0.1, not as 2 or with the digits of a widened double.
    state.floatVars = {{"$epSection", 2.0f}, {"$ratio", 0.1f}};
    state.boolVars = {{"$met", true}, {"$lied", false}};
    state.occupationOverrides = {{"Maid", "Cook"}};
    state.locationBackOverrides = {{"Docks", "Backs/DocksNight"}};
    state.altCloseUps = {{"Maid", true}};
    return state;
}

// Keys are written in a fixed order without white space, so moving a field changes the text. Enums
// are stored by number (Judge is 3), and variables and overrides as arrays of key and value pairs,
// which keeps their order and allows repeated keys.
const std::string FULL_RECORD_TEXT =
    "{\"currentNode\":\"Courtroom.Act2\","
    "\"currentProgram\":17,"
    "\"episodeNum\":3,"
    "\"detectMagicUnlocked\":true,"
    "\"protagonist\":\"Alder Penwick\","
    "\"location\":\"Harbour Office\","
    "\"saveDate\":\"12/23/2026 - 04:05\","
    "\"courtroom\":1,"
    "\"courtState\":{\"defenseEmotion\":\"Sweating\",\"prosecutionEmotion\":\"Smug\",\"view\":3,"
    "\"wideShot\":true,\"wideShotEnding\":true},"
    "\"testimony\":true,"
    "\"deduction\":\"Who held the key?\","
    "\"deductionFields\":[\"0|the clerk\",\"2|the ledger\"],"
    "\"testimonyIndex\":4,"
    "\"currentMusic\":\"Cross Examination\","
    "\"pushes\":2,"
    "\"loadedChar\":\"Maid\","
    "\"charEmotion\":\"Worried\","
    "\"blackScreen\":true,"
    "\"flashback\":true,"
    "\"anger\":true,"
    "\"loadedCG\":\"CG/Letter\","
    "\"psychLocation\":\"Cell Block\","
    "\"typewriter\":\"Day 3, 9:00\","
    "\"typewriterHovered\":true,"
    "\"psychValue\":5,"
    "\"psychMax\":8,"
    "\"insight\":-2,"
    "\"insightMax\":10,"
    "\"autoOptionIndex\":6,"
    "\"autoTestimonyIndex\":7,"
    "\"autoTalkIndex\":8,"
    "\"autoNPCIndex\":9,"
    "\"autoLocIndex\":11,"
    "\"autoOptionInit\":true,"
    "\"autoPresentInit\":true,"
    "\"autoLocInit\":true,"
    "\"autoNPCActDone\":true,"
    "\"autoNPCTalkDone\":true,"
    "\"autoTestimony\":true,"
    "\"autoPressDone\":true,"
    "\"occupantOverrides\":[\"\",\"Docks|Fisher|Neutral\"],"
    "\"unlockedClues\":[\"Torn Letter\",\"Brass Key\"],"
    "\"unlockedSpells\":[\"Detect Magic\"],"
    "\"unlockedProfiles\":[\"Maid\"],"
    "\"locationDialogues\":[{\"name\":\"Docks\",\"convos\":[\"Fisher|Weather\",\"Fisher|Boats\"]}],"
    "\"locationExaminations\":[{\"name\":\"Office\",\"convos\":[\"|Desk\"]}],"
    "\"stringVars\":[{\"key\":\"$name\",\"value\":\"Ada \\\"the quick\\\"\"}],"
    "\"floatVars\":[{\"key\":\"$epSection\",\"value\":2.0},{\"key\":\"$ratio\",\"value\":0.1}],"
    "\"boolVars\":[{\"key\":\"$met\",\"value\":true},{\"key\":\"$lied\",\"value\":false}],"
    "\"occupationOverrides\":[{\"key\":\"Maid\",\"value\":\"Cook\"}],"
    "\"locationBackOverrides\":[{\"key\":\"Docks\",\"value\":\"Backs/DocksNight\"}],"
    "\"altCloseUps\":[{\"key\":\"Maid\",\"value\":true}]}";

// Empty lists and false flags are written out too, never left off. The courtroom starts at -1,
// unlike the other numbers, which start at 0, so a reader that filled missing fields with zero
// would be wrong.
const std::string NEW_RECORD_TEXT =
    "{\"currentNode\":\"\",\"currentProgram\":0,\"episodeNum\":0,\"detectMagicUnlocked\":false,"
    "\"protagonist\":\"\",\"location\":\"\",\"saveDate\":\"\",\"courtroom\":-1,"
    "\"courtState\":{\"defenseEmotion\":\"\",\"prosecutionEmotion\":\"\",\"view\":0,"
    "\"wideShot\":false,\"wideShotEnding\":false},"
    "\"testimony\":false,\"deduction\":\"\",\"deductionFields\":[],\"testimonyIndex\":0,"
    "\"currentMusic\":\"\",\"pushes\":0,\"loadedChar\":\"\",\"charEmotion\":\"\","
    "\"blackScreen\":false,\"flashback\":false,\"anger\":false,\"loadedCG\":\"\","
    "\"psychLocation\":\"\",\"typewriter\":\"\",\"typewriterHovered\":false,\"psychValue\":0,"
    "\"psychMax\":0,\"insight\":0,\"insightMax\":0,\"autoOptionIndex\":0,"
    "\"autoTestimonyIndex\":0,\"autoTalkIndex\":0,\"autoNPCIndex\":0,\"autoLocIndex\":0,"
    "\"autoOptionInit\":false,\"autoPresentInit\":false,\"autoLocInit\":false,"
    "\"autoNPCActDone\":false,\"autoNPCTalkDone\":false,\"autoTestimony\":false,"
    "\"autoPressDone\":false,\"occupantOverrides\":[],\"unlockedClues\":[],"
    "\"unlockedSpells\":[],\"unlockedProfiles\":[],\"locationDialogues\":[],"
    "\"locationExaminations\":[],\"stringVars\":[],\"floatVars\":[],\"boolVars\":[],"
    "\"occupationOverrides\":[],\"locationBackOverrides\":[],\"altCloseUps\":[]}";

GameState Read(const std::string& text) {
    std::string error;
    std::optional<GameState> state = GameState::FromJson(text, &error);
    EXPECT_TRUE(state.has_value()) << error << "\nin: " << text;
    // After the failure is recorded, an initial record is returned so that the calling test can
    // carry on without touching an empty optional.
    return state.value_or(GameState{});
}

// The counterpart of Read: reports a failure if the text is accepted, and otherwise returns the
// reason given.
std::string ReadError(const std::string& text) {
    std::string error;
    std::optional<GameState> state = GameState::FromJson(text, &error);
    EXPECT_FALSE(state.has_value()) << "read succeeded: " << text;
    return error;
}

TEST(GameStateSaveText, ANewRecordWritesEveryFieldWithItsInitialValue) {
    EXPECT_EQ(GameState{}.ToJson(), NEW_RECORD_TEXT);
}

TEST(GameStateSaveText, ARecordWithEveryFieldSetWritesTheKnownText) {
    EXPECT_EQ(FullRecord().ToJson(), FULL_RECORD_TEXT);
}

TEST(GameStateSaveText, ReadingTheKnownTextGivesBackEveryField) {
    GameState state = Read(FULL_RECORD_TEXT);
    EXPECT_EQ(state.currentNode, "Courtroom.Act2");
    EXPECT_EQ(state.currentProgram, 17);
    EXPECT_EQ(state.courtState.view, CourtroomView::Judge);
    EXPECT_EQ(state.courtState.prosecutionEmotion, "Smug");
    EXPECT_EQ(state.insight, -2);
    EXPECT_TRUE(state.autoPressDone);
    EXPECT_EQ(state.occupantOverrides.at(0), "");
    ASSERT_EQ(state.locationDialogues.size(), 1u);
    EXPECT_EQ(state.locationDialogues[0].convos.at(1), "Fisher|Boats");
    EXPECT_EQ(state.stringVars.at(0).value, "Ada \"the quick\"");
    EXPECT_EQ(state.floatVars.at(1).value, 0.1f);
    EXPECT_FALSE(state.boolVars.at(1).value);
    EXPECT_EQ(state.altCloseUps.at(0).key, "Maid");
    // Everything else: the text written again is the text read.
    EXPECT_EQ(state.ToJson(), FULL_RECORD_TEXT);
}

TEST(GameStateSaveText, ACopyEqualsTheOriginalAndSharesNothingWithIt) {
    GameState original = FullRecord();
    GameState copy = original.Copy();
    EXPECT_EQ(copy.ToJson(), original.ToJson());
    // One change goes into a list nested inside an entry and one into an entry's value, because a
    // copy that shared only its inner data would pass a check on the outer lists.
    copy.locationDialogues[0].convos.push_back("Fisher|Nets");
    copy.floatVars[0].value = 3.0f;
    EXPECT_EQ(original.ToJson(), FULL_RECORD_TEXT);
}

TEST(GameStateSaveText, CopyingIntoAUsedRecordLeavesExactlyTheSourceInIt) {
    GameState big = FullRecord();
    big.MarkConvoSeen("Docks", "Fisher", "Nets");
    big.MarkConvoSeen("Office", "Clerk", "Ledger");
    for (int i = 0; i < 20; ++i) {
        // Long strings live in their own heap buffers, so copying over them exercises the reuse of
        // storage as well as plain values.
        big.SetValue("$extra" + std::to_string(i), "a value long enough to need its own buffer");
    }
    GameState small;
    small.currentNode = "Epilogue";
    small.stringVars = {{"$name", "Bo"}};
    small.locationDialogues = {{"Office", {"Clerk|Ledger"}}};

    GameState target = big;
    // The first copy goes from a small record into a larger one, where leftover entries would
    // show; the second goes the other way, where the lists must grow again.
    small.CopyInto(target);
    EXPECT_EQ(target.ToJson(), small.ToJson());
    big.CopyInto(target);
    EXPECT_EQ(target.ToJson(), big.ToJson());
    // Copying a record into itself must leave it whole. Clearing the target before reading the
    // source would empty both.
    target.CopyInto(target);
    EXPECT_EQ(target.ToJson(), big.ToJson());
}

TEST(GameStateSaveText, ReadingIntoAUsedRecordResetsWhatTheTextDoesNotName) {
    const std::string text = "{\"pushes\":2,\"stringVars\":[{\"key\":\"$a\"}],"
                             "\"locationDialogues\":[{\"name\":\"Docks\"}],\"courtState\":{}}";
    GameState target = FullRecord();
    std::string error;
    ASSERT_TRUE(GameState::FromJsonInto(text, target, &error)) << error;
    // A used target must end up the same as a fresh one. The reset also reaches inside entries:
    // the first string variable held a value and the first location had conversations, and neither
    // may remain when the text gives only a key or a name.
    EXPECT_EQ(target.ToJson(), Read(text).ToJson());
    EXPECT_EQ(target.stringVars.at(0).value, "");
    EXPECT_TRUE(target.locationDialogues.at(0).convos.empty());
    // An empty object still resets the nested state, so the view goes from Judge back to Defense.
    EXPECT_EQ(target.courtState.view, CourtroomView::Defense);
    EXPECT_EQ(target.currentNode, "");
}

TEST(GameStateSaveText, FloatsAreSpelledShortAndAsNumbers) {
    struct Case {
        float value;
        const char* spelling;
    };
    // Finite values take the shortest digits that still give the same float, and plain whole
    // numbers keep ".0" so that they stay recognisable as floats. JSON has no number for NaN or
    // the infinities, so these are written as quoted words.
    const Case cases[] = {
        {2.0f, "2.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {0.1f, "0.1"},
        {-1.5f, "-1.5"},
        {16777216.0f, "16777216.0"},
        {1e10f, "1e+10"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::quiet_NaN(), "\"NaN\""},
        {std::numeric_limits<float>::infinity(), "\"Infinity\""},
        {-std::numeric_limits<float>::infinity(), "\"-Infinity\""},
    };
    for (const Case& c : cases) {
        GameState state;
        state.SetValue("$x", c.value);
        std::string expected = "\"floatVars\":[{\"key\":\"$x\",\"value\":";
        expected += c.spelling;
        // The closing brackets are part of the search, so a spelling with extra digits, such as
        // 0.10000000149 for 0.1, doesn't match.
        expected += "}]";
        EXPECT_NE(state.ToJson().find(expected), std::string::npos)
            << c.spelling << " in " << state.ToJson();
    }
}

TEST(GameStateSaveText, EveryFloatReadsBackBitForBit) {
    GameState state;
    const float edges[] = {
        0.0f,
        -0.0f,
        1.0f / 3.0f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::nextafter(1.0f, 2.0f),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        8388608.5f,
        123456.789f,
    };
    for (float edge : edges) {
        // Entries are appended straight to the list under one repeated key, which works because
        // they are compared by position and not looked up by name.
        state.floatVars.push_back({"$edge", edge});
    }
    // The fixed seed makes a failing entry the same one on each run.
    std::mt19937 random(20261223);
    for (int i = 0; i < 20000; ++i) {
        float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // Random bits reach subnormals, infinities and NaN alike. NaN is swapped for 1 here, as
        // its payload bits have no spelling in the text; the quiet NaN among the edges covers that
        // case.
        state.floatVars.push_back({"$random", std::isnan(value) ? 1.0f : value});
    }
    GameState copy = state.Copy();
    // Stops the test on a size mismatch, since the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(copy.floatVars.size(), state.floatVars.size());
    for (std::size_t i = 0; i < state.floatVars.size(); ++i) {
        float written = state.floatVars[i].value;
        float read = copy.floatVars[i].value;
        if (std::isnan(written)) {
            EXPECT_TRUE(std::isnan(read)) << "entry " << i;
        } else {
            // Compares bits because == treats 0.0 and -0.0 as equal and would miss a lost sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(written))
                << "entry " << i << ": wrote " << written << ", read " << read;
        }
    }
}

TEST(GameStateSaveText, AWholeNumberReadsIntoAFloatVariable) {
    GameState state = Read("{\"floatVars\":[{\"key\":\"$epSection\",\"value\":2},"
                           "{\"key\":\"$big\",\"value\":16777217}]}");
    EXPECT_EQ(state.GetFloat("$epSection"), 2.0f);
    // 16777217 is 2^24 + 1, which a 32-bit float can't hold, so it is rounded to 16777216 and not
    // refused. Only values too large for a float are errors.
    EXPECT_EQ(state.GetFloat("$big"), 16777216.0f);
}

TEST(GameStateSaveText, TextWithQuotesControlsAndOtherScriptsSurvivesACopy) {
    GameState state;
    const std::string tricky = "say \"hi\"\\ \n\t\r\b\f \x01\x1f caf\xC3\xA9 \xF0\x9F\x94\x8E /";
    state.currentNode = tricky;
    state.unlockedClues = {tricky};
    std::string text = state.ToJson();
    EXPECT_NE(text.find("\"say \\\"hi\\\"\\\\ \\n\\t\\r\\b\\f \\u0001\\u001f caf\xC3\xA9 "
                        "\xF0\x9F\x94\x8E /\""),
              std::string::npos)
        << text;
    GameState copy = state.Copy();
    EXPECT_EQ(copy.currentNode, tricky);
    EXPECT_EQ(copy.unlockedClues.at(0), tricky);
}

TEST(GameStateSaveText, BytesThatAreNotUtf8BecomeReplacementCharactersSoTheCopyStillWorks) {
    GameState state;
    // The literal is split because a hex escape takes in all the hex digits that follow it, and b,
    // c and d would be read as part of the number.
    state.location = "a\xFF"
                     "b\xC3"
                     "c\xED\xA0\x80"
                     "d";
    GameState copy = state.Copy();
    // The lone FF and the C3 with no second byte become one replacement character each. ED A0 80
    // would encode a surrogate, which UTF-8 forbids, and gives three, one per byte.
    EXPECT_EQ(copy.location, "a\xEF\xBF\xBD"
                             "b\xEF\xBF\xBD"
                             "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                             "d");
}

TEST(GameStateSaveText, MissingKeysKeepTheInitialValues) {
    EXPECT_EQ(Read("{}").ToJson(), NEW_RECORD_TEXT);

    std::string withoutAltCloseUps = FULL_RECORD_TEXT;
    // The search starts at the comma before the last key. Cutting there and closing the brace
    // again leaves valid text that simply lacks this field.
    std::size_t cut = withoutAltCloseUps.find(",\"altCloseUps\"");
    withoutAltCloseUps = withoutAltCloseUps.substr(0, cut) + "}";
    GameState state = Read(withoutAltCloseUps);
    EXPECT_TRUE(state.altCloseUps.empty());
    EXPECT_EQ(state.locationBackOverrides.size(), 1u);

    GameState partialCourt = Read("{\"courtroom\":0,\"courtState\":{\"view\":4}}");
    EXPECT_EQ(partialCourt.courtroom, 0);
    EXPECT_EQ(partialCourt.courtState.view, CourtroomView::Assistant);
    EXPECT_EQ(partialCourt.courtState.defenseEmotion, "");
    EXPECT_FALSE(partialCourt.courtState.wideShot);

    // A pair may lack either half: the missing key or value becomes an empty string, and the entry
    // is still kept.
    GameState partialPair =
        Read("{\"floatVars\":[{\"value\":3.5}],\"stringVars\":[{\"key\":\"$k\"}]}");
    EXPECT_EQ(partialPair.floatVars.at(0).key, "");
    EXPECT_EQ(partialPair.floatVars.at(0).value, 3.5f);
    EXPECT_EQ(partialPair.GetString("$k"), "");
}

TEST(GameStateSaveText, UnknownKeysAreSkippedWithEverythingInsideThem) {
    GameState state =
        Read("{\"version\":7,"
             "\"extra\":{\"currentNode\":\"Wrong\",\"nested\":[[1,{\"pushes\":9}],null]},"
             "\"currentNode\":\"Right\","
             "\"courtState\":{\"zoom\":{\"view\":4},\"view\":1},"
             "\"stringVars\":[{\"key\":\"$a\",\"value\":\"b\",\"note\":[\"x\"]}],"
             "\"pushes\":3,\"more\":[{\"pushes\":8}],\"currentNodeX\":\"Wrong\",\"pushes2\":4}");
    EXPECT_EQ(state.currentNode, "Right");
    EXPECT_EQ(state.pushes, 3);
    EXPECT_EQ(state.courtState.view, CourtroomView::Prosecution);
    ASSERT_EQ(state.stringVars.size(), 1u);
    EXPECT_EQ(state.stringVars[0].value, "b");
}

TEST(GameStateSaveText, KeysInAnyOrderAndWhiteSpaceAreRead) {
    GameState state = Read(" {\n \"pushes\" : 2 ,\n \"currentNode\" : \"Main\" ,"
                           " \"unlockedClues\" : [ \"A\" , \"B\" ] }\n");
    EXPECT_EQ(state.pushes, 2);
    EXPECT_EQ(state.currentNode, "Main");
    EXPECT_EQ(state.unlockedClues, (std::vector<std::string>{"A", "B"}));

    GameState escaped = Read("{\"\\u0070ushes\":5,\"courtState\":{\"vi\\u0065w\":2}}");
    EXPECT_EQ(escaped.pushes, 5);
    EXPECT_EQ(escaped.courtState.view, CourtroomView::Witness);
}

TEST(GameStateSaveText, AValueOfTheWrongTypeFailsTheReadAndNamesTheField) {
    struct Case {
        const char* text;
        const char* place;
    };
    // The reader doesn't convert between types: 1.0 is refused for an integer and 1 for a bool.
    // The message gives the path to the value, with dots for nested fields and indices from 0, so
    // the second clue is "unlockedClues[1]". 4294967296 is 2^32, which would wrap to 0 if it were
    // merely cut down to 32 bits.
    const Case cases[] = {
        {"{\"currentProgram\":\"1\"}", "\"currentProgram\" is a string"},
        {"{\"currentProgram\":1.0}", "\"currentProgram\" is a number with a fraction"},
        {"{\"currentNode\":null}", "\"currentNode\" is null"},
        {"{\"currentNode\":5}", "\"currentNode\" is an integer"},
        {"{\"testimony\":1}", "\"testimony\" is an integer"},
        {"{\"courtState\":[]}", "\"courtState\" is an array"},
        {"{\"courtState\":{\"view\":\"Judge\"}}", "\"courtState.view\" is a string"},
        {"{\"deductionFields\":\"0|x\"}", "\"deductionFields\" is a string"},
        {"{\"unlockedClues\":[\"a\",2]}", "\"unlockedClues[1]\" is an integer"},
        {"{\"unlockedClues\":[[\"a\"]]}", "\"unlockedClues[0]\" is an array"},
        {"{\"stringVars\":[{\"key\":\"a\",\"value\":\"b\"},{\"key\":\"c\",\"value\":3}]}",
         "\"stringVars[1].value\" is an integer"},
        {"{\"boolVars\":[\"$met\"]}", "\"boolVars[0]\" is a string"},
        {"{\"floatVars\":[{\"key\":\"$x\",\"value\":\"abc\"}]}",
         "\"floatVars[0].value\" is the string \"abc\""},
        {"{\"floatVars\":[{\"key\":\"$x\",\"value\":true}]}",
         "\"floatVars[0].value\" is a boolean"},
        {"{\"locationDialogues\":[{\"name\":\"a\",\"convos\":[1]}]}",
         "\"locationDialogues[0].convos[0]\" is an integer"},
        {"{\"locationExaminations\":{}}", "\"locationExaminations\" is an object"},
        {"{\"currentProgram\":4294967296}", "\"currentProgram\" does not fit a 32-bit integer"},
        {"{\"pushes\":-2147483649}", "\"pushes\" does not fit a 32-bit integer"},
        {"{\"floatVars\":[{\"key\":\"$x\",\"value\":1e39}]}",
         "\"floatVars[0].value\" (1e39) does not fit a 32-bit float"},
    };
    for (const Case& c : cases) {
        std::string error = ReadError(c.text);
        EXPECT_NE(error.find(c.place), std::string::npos) << c.text << "\ngave: " << error;
    }
}

TEST(GameStateSaveText, ANumberOutsideWhatItCanMeanIsRefusedWithItsField) {
    struct Case {
        const char* text;
        const char* says; // "" when the text reads
    };
    // These values have the right type but lie outside the field's range. A view must be one of 0
    // to 4, and a statement index has only a lower limit. In the last case a bad value is followed
    // by a good one for the same key and the text is read, so the range applies to the value that
    // remains and not to each one met.
    const Case cases[] = {
        {"{\"courtState\":{\"view\":5}}",
         "the value of \"courtState.view\" is 5, but a courtroom view from 0 (Defense) to 4"},
        {"{\"courtState\":{\"view\":-1}}", "\"courtState.view\" is -1"},
        {"{\"courtState\":{\"view\":2147483647}}", "\"courtState.view\" is 2147483647"},
        {"{\"courtState\":{\"view\":4}}", ""},
        {"{\"courtState\":{\"view\":0}}", ""},
        {"{\"testimonyIndex\":-1}",
         "the value of \"testimonyIndex\" is -1, but a statement index from 0 is expected"},
        {"{\"testimonyIndex\":-2147483648}", "\"testimonyIndex\" is -2147483648"},
        {"{\"testimonyIndex\":0}", ""},
        {"{\"testimonyIndex\":2147483647}", ""}, // past the last statement: the testimony wraps
        {"{\"testimonyIndex\":-1,\"testimonyIndex\":1}", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool read = GameState::FromJson(c.text, &error).has_value();
        EXPECT_EQ(read, std::string(c.says).empty()) << c.text << "\ngave: " << error;
        // For texts that should read, says is empty, and a search for an empty string succeeds at
        // once; the line above does the real check for them.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\ngave: " << error;
    }
}

TEST(GameStateSaveText, TextThatIsNotAJsonObjectIsRefusedWithAReason) {
    // Covers empty and cut-off text, text after the closing brace, a trailing comma, and valid
    // JSON whose top level is not an object.
    const char* texts[] = {"",         "{",   "{\"currentNode\":\"Main\"",
                           "not json", "{}x", "[]",
                           "\"text\"", "42",  "{\"a\":1,}"};
    for (const char* text : texts) {
        std::string error = ReadError(text);
        EXPECT_FALSE(error.empty()) << text;
    }
    // Valid JSON of the wrong shape and malformed JSON give different reasons, so a caller can
    // tell a wrong document from a damaged one.
    EXPECT_NE(ReadError("[]").find("not an object"), std::string::npos);
    EXPECT_NE(ReadError("{\"currentNode\":").find("not valid JSON"), std::string::npos);
}

TEST(GameStateSaveText, IntegerFieldsKeepTheirFullRange) {
    GameState state;
    state.currentProgram = std::numeric_limits<int>::max();
    // The courtroom number has no range check of its own, unlike the view and the testimony index,
    // so even the lowest integer comes back unchanged.
    state.courtroom = std::numeric_limits<int>::min();
    GameState copy = state.Copy();
    EXPECT_EQ(copy.currentProgram, std::numeric_limits<int>::max());
    EXPECT_EQ(copy.courtroom, std::numeric_limits<int>::min());
}

TEST(GameStateSaveText, ALaterDuplicateKeyWins) {
    GameState state =
        Read("{\"unlockedClues\":[\"a\",\"b\"],\"pushes\":1,\"unlockedClues\":[\"c\"],"
             "\"pushes\":2}");
    // The second list replaces the first and is not appended to it, so "a" and "b" are gone.
    EXPECT_EQ(state.unlockedClues, (std::vector<std::string>{"c"}));
    EXPECT_EQ(state.pushes, 2);
}

TEST(GameStateSaveText, AByteOrderMarkBeforeTheTextIsSkipped) {
    EXPECT_EQ(Read("\xEF\xBB\xBF{\"pushes\":2}").pushes, 2);
    // The mark is accepted only in front; after the closing brace it counts as trailing text and
    // the read fails.
    EXPECT_FALSE(GameState::FromJson("{\"pushes\":2}\xEF\xBB\xBF").has_value());
}

TEST(GameStateSaveText, ARecordInsideALargerDocumentIsReadWithTheSameRules) {
    nlohmann::json episode = nlohmann::json::parse(
        R"({"episodeName":"Harbour","initState":{"currentNode":"Start","currentProgram":1,
            "floatVars":[{"key":"$epSection","value":1.0}],"unknown":[1,2]}})");
    std::string error;
    // This entry point takes a value that is already parsed, so an embedded record needs no detour
    // through text, and unknown keys are skipped as before.
    std::optional<GameState> state = GameState::FromJsonValue(episode["initState"], &error);
    ASSERT_TRUE(state.has_value()) << error;
    EXPECT_EQ(state->currentNode, "Start");
    EXPECT_EQ(state->GetFloat("$epSection"), 1.0f);

    episode["initState"]["courtroom"] = "none";
    EXPECT_FALSE(GameState::FromJsonValue(episode["initState"], &error).has_value());
    // The path in the message starts at the record itself, so it says "courtroom" and not
    // "initState.courtroom".
    EXPECT_NE(error.find("\"courtroom\" is a string"), std::string::npos) << error;
}

} // namespace
} // namespace corvane::game
