// Testimony mode in the dialogue box: statements paged, pressed and answered, the counter and
// arrows, the position kept in the record for a save, and the automated walk.

#include "game/support/TrialTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/LineLoader.h"
#include "game/state/SaveHandler.h"
#include "game/trial/ThoughtTestimonyGUI.h"

namespace corvane::game::testing {
namespace {

// Runs testimonies in the dialogue box and works them through its methods, its buttons and the
// keys. A block of n options holds n - 2 statements; the option after them stands for paging past
// the end and the last one for presenting. With five options, 0 to 2 are statements, 3 is the end
// and 4 is presenting. The position is kept in the state, counted from 0, while the counter and
// the events count from 1. That record lets a testimony go on after a press branch or a restored
// save.
class TestimonyTest : public TrialTest {
protected:
    TestimonyTest() : TrialTest("Scenes/Testimony") {}

    DialogueGUI* Box() { return DialogueGUI::instance.Get(); }
    std::string Counter() { return Box()->testimonyCount->GetText(); }
    std::string Shown() { return Box()->dialogueText->GetText(); }
    // A reference that is unset or whose object is destroyed counts as not showing, so callers
    // need no check of their own.
    bool Showing(const Ref<Object>& control) { return control && control->ActiveSelf(); }
    // Starts `node` and steps until its first statement is on the box.
    void Open(const char* node) {
        runner->StartDialogue(node);
        Step(6);
        // The box takes the options a few frames after the node starts, so paging or pressing
        // before this point would have nothing to act on.
        ASSERT_TRUE(Box()->testimonyAction) << "the box holds the testimony's options";
    }
    Names Choices() {
        Names found;
        // Other views may log choices too, so only those from the dialogue box are kept. The list
        // covers the whole test up to the call, which is why later checks repeat the earlier
        // choices. A missing index would show as -1.
        for (const std::string& fields : EventsOf("choice"))
            if (nlohmann::json::parse(fields).value("view", "") == "DialogueGUI")
                found.push_back(std::to_string(nlohmann::json::parse(fields).value("index", -1)));
        return found;
    }
};

TEST_F(TestimonyTest, FiveOptionsGiveThreeStatementsPagedWithTheCounterAndArrows) {
    Open("Cross");
    EXPECT_TRUE(state().testimony);
    EXPECT_TRUE(Showing(Box()->testimonySection));
    EXPECT_TRUE(Showing(Box()->presentButton));
    EXPECT_FALSE(Showing(Box()->interpretButton));
    EXPECT_EQ(Box()->testimony_statements.size(), 3u);
    EXPECT_EQ(Counter(), "1/3");
    EXPECT_EQ(Shown(), "I polished the lantern at ten.") << "the statement is whole at once";
    EXPECT_EQ(Box()->nameplateText->GetText(), "Dorian Hale");
    EXPECT_FALSE(Showing(Box()->leftArrow));
    EXPECT_TRUE(Showing(Box()->rightArrow));

    Box()->RightArrow();
    Step(3);
    EXPECT_EQ(Counter(), "2/3");
    EXPECT_TRUE(Showing(Box()->leftArrow));
    Box()->LeftArrow();
    Step(3);
    EXPECT_EQ(Counter(), "1/3");
    EXPECT_EQ(Shown(), "I polished the lantern at ten.");
    // Each showing is logged, a return included, hence 1, 2, 1.
    EXPECT_EQ(EventsOf("testimony"),
              (Names{R"({"of":3,"statement":1})", R"({"of":3,"statement":2})",
                     R"({"of":3,"statement":1})"}));

    // Paging right from the third reports option 3 and starts the testimony over.
    Box()->RightArrow();
    Box()->RightArrow();
    Step(3);
    Box()->RightArrow();
    EXPECT_EQ(Choices(), Names{"3"});
    // The choice is reported as option 3, and the position goes back to 0 at once, so the next run
    // of the block opens on the first statement.
    EXPECT_EQ(state().testimonyIndex, 0);
    EXPECT_TRUE(state().testimony) << "paging past the end keeps the testimony running";
    EXPECT_FALSE(Showing(Box()->testimonySection));
}

TEST_F(TestimonyTest, PressingTheSecondReportsOptionOneAndMovesOnPresentingReportsTheLast) {
    Open("Cross");
    Box()->RightArrow();
    Step(3);
    Box()->Press();
    EXPECT_EQ(Choices(), Names{"1"});
    // The second statement is index 1, so the press reports option 1, logs statement 2 and moves
    // the position to 2 before its branch has played.
    EXPECT_EQ(state().testimonyIndex, 2);
    EXPECT_FALSE(state().testimony);
    EXPECT_EQ(EventsOf("press"), Names{R"({"statement":2})"});
    Step(30);
    EXPECT_EQ(lines.texts.back(), "Pressed two.");

    // The press branch runs the testimony again; it comes back at the third statement.
    PressProgress();
    Step(6);
    EXPECT_EQ(Counter(), "3/3");
    Box()->Present();
    // Presenting answers with the last option whichever statement is up; the event is what tells
    // that it was the third.
    EXPECT_EQ(Choices(), (Names{"1", "4"}));
    EXPECT_EQ(EventsOf("present"), Names{R"({"statement":3})"});
}

TEST_F(TestimonyTest, TheControlsAndTheKeysDriveTheTestimonyAsThePlayerWould) {
    Open("Cross");
    Box()->rightArrow->GetComponent<Button>()->Press();
    Step(3);
    EXPECT_EQ(Counter(), "2/3");
    PressKey(Key::Left);
    Step(3);
    EXPECT_EQ(Counter(), "1/3");
    PressKey(Key::Right);
    Step(3);
    EXPECT_EQ(Counter(), "2/3");
    // Pressed on the second statement, so option 1 is expected, the same result as calling Press
    // directly.
    PressKey('p');
    EXPECT_EQ(Choices(), Names{"1"});
}

TEST_F(TestimonyTest, AStatementsThoughtAndAliasAreShown) {
    Open("Cross");
    Box()->RightArrow();
    Step(3);
    ASSERT_NE(ThoughtTestimonyGUI::instance.Get(), nullptr);
    EXPECT_EQ(EventsOf("thought"), Names{R"({"text":"<i>The shed.</i>"})"});
    EXPECT_EQ(Box()->occupation->GetText(), "Occupation: Butler");

    Box()->RightArrow();
    Step(3);
    EXPECT_EQ(Box()->nameplateText->GetText(), "Mystery Man");
    // Under an alias the personal details must not give the speaker away, so each of these fields
    // has to hold question marks.
    for (const Ref<Text>& text : {Box()->occupation, Box()->age, Box()->arcaneArt})
        EXPECT_NE(text->GetText().find("???"), std::string::npos) << text->GetText();
}

TEST_F(TestimonyTest, ASaveOnTheThirdStatementResumesThere) {
    Open("Cross");
    Box()->RightArrow();
    Box()->RightArrow();
    Step(3);
    ASSERT_EQ(Counter(), "3/3");
    ASSERT_TRUE(SaveHandler::instance->lastValid);
    // Taken as a copy, so the stop and the new run below cannot alter what is restored.
    const GameState restored = *SaveHandler::instance->lastValid;
    EXPECT_TRUE(restored.testimony);
    EXPECT_EQ(restored.testimonyIndex, 2);
    EXPECT_EQ(restored.currentNode, "Cross");
    EXPECT_EQ(restored.currentProgram, 2);

    // The script resumed where the save points: right after the "Testimony" command.
    runner->Stop();
    state() = restored;
    // Blanks the counter so that the 3/3 below can come only from the resumed testimony and not
    // from text left by the first run.
    Box()->testimonyCount->SetText("");
    Step(1);
    LineLoader::instance->LoadProgramCounter(restored.currentNode, restored.currentProgram);
    Step(6);
    EXPECT_EQ(Counter(), "3/3");
    EXPECT_EQ(Shown(), "I saw somebody in the garden.");
}

TEST_F(TestimonyTest, ARightPressThatAddsAStatementIsPressedAsItsOwnOption) {
    Open("Changed");
    // Option 0 is not on offer yet, so the list starts with option 1. A statement's place in the
    // list and its option index differ here, and the choice must report the index.
    EXPECT_EQ(Counter(), "1/2");
    Box()->Press();
    EXPECT_EQ(Choices(), Names{"1"}) << "the first statement shown is the block's second option";
    Step(6);
    // The press moves the position from 0 to 1, and in the list grown to three statements that
    // reads 2/3.
    EXPECT_EQ(Counter(), "2/3") << "the new claim takes the first place; the walk goes on";
    Box()->LeftArrow();
    Step(3);
    EXPECT_EQ(Shown(), "A new claim.");
    // The new claim is the block's first option, so it reports 0, added after the earlier 1.
    Box()->Press();
    EXPECT_EQ(Choices(), (Names{"1", "0"}));
}

TEST_F(TestimonyTest, ABlockOfFewerThanThreeOptionsIsReportedAndTheScriptGoesOn) {
    runner->StartDialogue("Short");
    Step(6);
    // Two options would leave no statement at all, so the mode is not entered and the script runs
    // on to its next line.
    EXPECT_FALSE(state().testimony);
    EXPECT_FALSE(Showing(Box()->testimonySection));
    const Names errors = EventsOf("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Testimony: the options block has 2 options"), std::string::npos);
    EXPECT_NE(errors[0].find("node \\\"Short\\\""), std::string::npos);
    EXPECT_EQ(lines.texts.back(), "Presented.");
}

TEST_F(TestimonyTest, TheAutomatedWalkPressesEveryStatementOnceThenPresents) {
    AutomatedTester::ForceFlags(true, true);
    runner->StartDialogue("Cross");
    Step(400);
    EXPECT_EQ(EventsOf("press"),
              (Names{R"({"statement":1})", R"({"statement":2})", R"({"statement":3})"}));
    EXPECT_EQ(EventsOf("present"), Names{R"({"statement":1})"});
    // The walk presses options 0, 1 and 2, pages past the end with 3, and presents with 4 once the
    // testimony has started over. That is why the present event names statement 1.
    EXPECT_EQ(Choices(), (Names{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(lines.texts.back(), "Presented.");
    // This flag in the state marks the pressing round as finished, which goes with each statement
    // being pressed once.
    EXPECT_TRUE(state().autoPressDone);
}

TEST_F(TestimonyTest, TheInterpretButtonReplacesThePresentButtonAndAnswersThroughTheLastOption) {
    Open("Cross");
    DialogueGUI::YarnSetInterpret(true);
    EXPECT_TRUE(Showing(Box()->interpretButton));
    // The two buttons exclude each other, so every switch is checked on both.
    EXPECT_FALSE(Showing(Box()->presentButton));
    DialogueGUI::YarnSetInterpret(false);
    EXPECT_FALSE(Showing(Box()->interpretButton));
    EXPECT_TRUE(Showing(Box()->presentButton));

    // Shown, it takes the block's last option, by a click or by the present key.
    DialogueGUI::YarnSetInterpret(true);
    Box()->interpretButton->GetComponent<Button>()->Press();
    EXPECT_EQ(Choices(), Names{"4"});
    Step(30);
    EXPECT_EQ(lines.texts.back(), "Presented.");
    PressProgress();
    Step(6);
    Open("Cross");
    DialogueGUI::YarnSetInterpret(true);
    PressKey('e');
    // The first 4 comes from the click and the second from the key, as the list still holds the
    // earlier run.
    EXPECT_EQ(Choices(), (Names{"4", "4"}));
}

} // namespace
} // namespace corvane::game::testing
