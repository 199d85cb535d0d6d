// The interpret and elocution prompts: which button takes which option, what a right answer
// does, the elocution's looks and tooltips, faulty options, and the automated choices.

#include "game/support/ReasoningTestSupport.h"

#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/ShowTooltipOnMouseOver.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/trial/ElocutionGUI.h"
#include "game/trial/InterpretGUI.h"
#include "game/trial/ThoughtTestimonyGUI.h"

namespace corvane::game::testing {
namespace {

// Runs a script node up to its prompt, presses a button, and checks which branch the script took
// along with the events, sounds and headline that follow. Both prompts are driven through the same
// Press helper, since the elocution prompt is also an interpret prompt. Lines and events pile up
// over a test, so tests that loop over buttons clear them before each run. The lookups return null
// once a prompt has gone, and some tests check for exactly that.
class PromptTest : public ReasoningTest {
protected:
    InterpretGUI* Interpret() { return Live<InterpretGUI>(GUILoader::INTERPRET_PROMPT); }
    ElocutionGUI* Elocution() { return Live<ElocutionGUI>(GUILoader::ELOCUTION_PROMPT); }
    // Its assertions leave only this helper, so a failed press does not stop the calling test. The
    // two frames afterwards let the script follow its branch.
    void Press(InterpretGUI* prompt, size_t button) {
        ASSERT_NE(prompt, nullptr);
        ASSERT_LT(button, prompt->buttons.size());
        prompt->buttons[button]->Press();
        Step(2);
    }
};

TEST_F(PromptTest, GetIndexNamesTheThreeApproachesInAnyCase) {
    Run("InterpretNone", 5);
    ASSERT_NE(Interpret(), nullptr);
    // Only the letter case is forgiven. "Empathy " with a trailing space is not trimmed, so it
    // gives -1 like an empty or unknown name.
    const std::pair<const char*, int> cases[] = {{"Logic", 0},     {"INTUITION", 1}, {"empathy", 2},
                                                 {"Empathy ", -1}, {"", -1},         {"Hunch", -1}};
    for (const auto& [text, index] : cases)
        EXPECT_EQ(Interpret()->GetIndex(text), index) << text;
}

TEST_F(PromptTest, TheButtonOfTheNamedApproachIsRightAndTheOthersTakeTheWrongBranch) {
    struct Case {
        size_t button;
        const char* reached;
        const char* event;
    };
    const Case cases[] = {
        {0, "Wrong.", R"({"approach":"Logic","correct":false})"},
        {1, "Wrong.", R"({"approach":"Intuition","correct":false})"},
        {2, "Right.", R"({"approach":"Empathy","correct":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Sounds are counted from the events too, so without this the counts and event lists below
        // would include the earlier rounds.
        events.clear();
        lines.texts.clear();
        Run("Interpret", 100);
        ASSERT_NE(Interpret(), nullptr);
        EXPECT_EQ(state().currentNode, "Interpret");
        EXPECT_TRUE(state().typewriterHovered);
        EXPECT_EQ(EventsOf("thought"), Names{R"({"text":"He will not look at me."})"});
        EXPECT_EQ(EventsOf("emotion-display"),
                  Names{R"({"angry":false,"fear":true,"happy":true,"sad":false})"});
        Press(Interpret(), c.button);
        // Both branches lead on to the same closing line, so "After." shows that the script
        // carried on past the prompt.
        EXPECT_EQ(lines.texts, (Names{c.reached, "After."}));
        EXPECT_EQ(EventsOf("interpret"), Names{c.event});
        const bool right = c.button == 2;
        EXPECT_EQ(Sounds("Success"), right ? 1 : 0);
        Step(20);
        EXPECT_EQ(Interpret(), nullptr) << "the prompt goes after its choice";
        // A wrong answer leaves the headline both on screen and in the saved state, and both have
        // to agree with the outcome.
        EXPECT_EQ(state().typewriter.empty(), right) << "a right answer lifts the headline";
        EXPECT_EQ(Live<TypewriterDisplay>(GUILoader::TYPEWRITER) == nullptr, right);
        // After a wrong answer the headline is still up, so it is removed by hand to give the next
        // button a clean start.
        if (TypewriterDisplay* headline = Live<TypewriterDisplay>(GUILoader::TYPEWRITER))
            GUIElementInstance::DestroyElement(headline);
        Step(2);
    }
}

TEST_F(PromptTest, AnOptionNamingNoApproachSendsEveryButtonToTheWrongBranch) {
    for (size_t button = 0; button < 3; ++button) {
        SCOPED_TRACE(button);
        lines.texts.clear();
        events.clear();
        Run("InterpretNone", 5);
        // The flags are all false because emotion names must match in exact case, unlike the names
        // of the approaches.
        EXPECT_EQ(EventsOf("emotion-display"),
                  Names{R"({"angry":false,"fear":false,"happy":false,"sad":false})"})
            << "emotion names count their case";
        Press(Interpret(), button);
        EXPECT_EQ(lines.texts, (Names{"Wrong.", "After."}));
        EXPECT_EQ(Sounds("Success"), 0);
    }
}

TEST_F(PromptTest, TwoPressesInOneFrameReportOneChoice) {
    Run("Interpret", 100);
    InterpretGUI* prompt = Interpret();
    ASSERT_NE(prompt, nullptr);
    // The buttons are pressed directly because the Press helper would run frames between them. The
    // right answer comes first, so a second press that got through would show up as a wrong one.
    prompt->buttons[2]->Press();
    prompt->buttons[0]->Press();
    Step(2);
    EXPECT_EQ(lines.texts, (Names{"Right.", "After."}));
    EXPECT_EQ(EventsOf("interpret").size(), 1u);
}

TEST_F(PromptTest, EachElocutionButtonReportsItsOwnOptionAndOnlyTaggedOnesAreRight) {
    const char* reached[] = {"One.", "Two.", "Three.", "Four."};
    for (size_t button = 0; button < 4; ++button) {
        SCOPED_TRACE(button);
        events.clear();
        lines.texts.clear();
        Run("Elocution", 100);
        ElocutionGUI* prompt = Elocution();
        ASSERT_NE(prompt, nullptr);
        // Choices are numbered from 0, so 1 and 3 are the options that answer "Two." and "Four.".
        EXPECT_EQ(prompt->correctChoices, (std::set<int>{1, 3}));
        Press(prompt, button);
        EXPECT_EQ(lines.texts, (Names{reached[button], "After."}));
        const bool right = button == 1 || button == 3;
        EXPECT_EQ(Sounds("Success"), right ? 1 : 0);
        const char* names[] = {"Calm", "Firm", "Soft", "Loud"};
        // The report is built as JSON and dumped because its keys come out sorted, which gives the
        // same text as the recorded event.
        const nlohmann::json report = {{"choice", names[button]}, {"correct", right}};
        EXPECT_EQ(EventsOf("elocution"), Names{report.dump()});
        Step(20);
        if (TypewriterDisplay* headline = Live<TypewriterDisplay>(GUILoader::TYPEWRITER))
            GUIElementInstance::DestroyElement(headline);
        Step(2);
    }
}

TEST_F(PromptTest, ElocutionButtonsTakeTheLookAndTooltipTheirOptionsName) {
    Run("Elocution", 100);
    ElocutionGUI* prompt = Elocution();
    ASSERT_NE(prompt, nullptr);
    struct Case {
        const char* look;
        const char* tooltip;
    };
    // The third option gives no tooltip of its own, so its button keeps the message set in the
    // template.
    const Case cases[] = {{"Calm", "I keep calm."},
                          {"Firm", "I insist."},
                          {"Soft", "From the template"}, // no "d" attribute
                          {"Loud", "I shout it."}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].look);
        Button* button = prompt->buttons[i].Get();
        EXPECT_TRUE(button->GetObject()->ActiveSelf());
        EXPECT_EQ(button->GetObject()->GetComponent<ShowTooltipOnMouseOver>()->message,
                  cases[i].tooltip);
        const std::string look = std::string("Art/") + cases[i].look;
        EXPECT_EQ(button->GetObject()->GetComponent<Image>()->Sprite().path, look);
        // One look supplies several states: the normal picture also serves for pressed, the lit
        // one for highlighted, and disabled is left empty.
        EXPECT_EQ(button->Sprites().highlightedSprite.path, look + " Lit");
        EXPECT_EQ(button->Sprites().pressedSprite.path, look);
        EXPECT_TRUE(button->Sprites().disabledSprite.Empty());
    }
}

TEST_F(PromptTest, AnUnknownLookIsReportedAndButtonsWithoutAnOptionAreHidden) {
    Run("ElocutionShort", 10);
    ElocutionGUI* prompt = Elocution();
    ASSERT_NE(prompt, nullptr);
    const Names errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("names the look \"Shouty\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("ElocutionShort"), std::string::npos) << errors[0];
    // An unknown look costs the option only its picture. The tooltip is still applied, and the
    // button still works when pressed below.
    EXPECT_EQ(prompt->buttons[0]->GetObject()->GetComponent<Image>()->Sprite().path, "Art/Plain");
    EXPECT_EQ(prompt->buttons[0]->GetObject()->GetComponent<ShowTooltipOnMouseOver>()->message,
              "Loudly.");
    // Two options on a screen of four buttons leave the first two active and hide the rest.
    EXPECT_TRUE(prompt->buttons[1]->GetObject()->ActiveSelf());
    EXPECT_FALSE(prompt->buttons[2]->GetObject()->ActiveSelf());
    EXPECT_FALSE(prompt->buttons[3]->GetObject()->ActiveSelf());
    Press(prompt, 0);
    EXPECT_EQ(lines.texts, (Names{"One.", "After."}));
}

TEST_F(PromptTest, TheAutomatedChoiceWalksFromTheLastOptionAndARightAnswerStartsTheWalkAfresh) {
    AutomatedTester::ForceFlags(true, false);
    Run("InterpretLoop", 200);
    EXPECT_EQ(lines.texts, (Names{"Wrong.", "Right.", "After."}));
    // The walk moves down through the options: Intuition, at index 1, is tried first and is wrong,
    // then Logic, at index 0, is right.
    EXPECT_EQ(EventsOf("interpret"),
              (Names{R"({"approach":"Intuition","automated":true,"correct":false})",
                     R"({"approach":"Logic","automated":true,"correct":true})"}));
    // The flag is back to false after the right answer, so the next prompt begins its walk from
    // its own last option.
    EXPECT_FALSE(state().autoOptionInit);

    // The elocution's last option is right: its first automated answer resets the walk.
    lines.texts.clear();
    state().autoOptionInit = false;
    Run("Elocution", 200);
    // The walk starts at index 3, which is one of the right choices, so a single automated answer
    // is enough.
    EXPECT_EQ(lines.texts, (Names{"Four.", "After."}));
    // Events are not cleared between the two runs, so this counts one success from each.
    EXPECT_EQ(Sounds("Success"), 2);
    EXPECT_FALSE(state().autoOptionInit);
}

} // namespace
} // namespace corvane::game::testing
