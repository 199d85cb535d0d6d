// The present prompt: its options, the notes it opens over itself, what presenting each kind
// of evidence does, the projecting look, and its automated choice.

#include "game/support/TrialTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/gui/NotesListGUI.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/stage/ItemLibrary.h"
#include "game/trial/PresentPrompt.h"

namespace corvane::game::testing {
namespace {

// Plays the present prompt through its real controls: a dialogue node brings up the headline and
// the prompt, the prompt's button opens the notes, and presenting a clue there picks an option
// whose line the script then speaks. OpenPrompt must come before the button is pressed, and the
// button before PresentClue, which needs the notes open. The results are read from the lines
// spoken, the logged events, the state, and whether the prompt, notes and headline are still live.
class PresentPromptTest : public TrialTest {
protected:
    void SetUp() override {
        TrialTest::SetUp();
        state().unlockedClues = {"Knife", "Key", "Letter", "Badge"};
    }
    PresentPrompt* Prompt() { return Live<PresentPrompt>(GUILoader::PRESENT_PROMPT); }
    NotesListGUI* Notes() { return Live<NotesListGUI>(GUILoader::ITEMS); }
    // Runs the "Prompt" node up to its options: the headline, then the prompt.
    void OpenPrompt() {
        // The helper returns void because the ASSERT macros need it. A failed ASSERT here leaves
        // the helper only, and the calling test goes on.
        runner->StartDialogue("Prompt");
        Step(100);
        ASSERT_NE(Prompt(), nullptr);
    }
    void PresentClue(const std::string& name) {
        NotesListGUI* notes = Notes();
        ASSERT_NE(notes, nullptr);
        // Selects the clue directly in the notes instead of clicking through the list, then
        // presents it. The two frames let the choice reach the script and the closed elements go.
        notes->DisplayEvidence(ItemLibrary::instance->GetItem(name));
        notes->PresentButton();
        Step(2);
    }
};

TEST_F(PresentPromptTest, ThePromptHoversTheHeadlineKeepsItsOptionsAndRecordsItsPlace) {
    OpenPrompt();
    EXPECT_TRUE(state().typewriterHovered);
    EXPECT_TRUE(
        Live<TypewriterDisplay>(GUILoader::TYPEWRITER)->hoverText->GetObject()->ActiveSelf());
    PresentPrompt* prompt = Prompt();
    // The copy stands at index 3, after the real options 0 to 2. Its text lists the names that
    // count as right, with a bar between them.
    ASSERT_EQ(prompt->options.size(), 4u) << "three options and a copy of the first";
    EXPECT_EQ(prompt->options[3].line.text, "Knife | Letter");
    EXPECT_EQ(state().currentNode, "Prompt");
    EXPECT_EQ(Notes(), nullptr) << "nothing is shown before the button is pressed";
}

TEST_F(PresentPromptTest, PresentingEachKindOfEvidenceChoosesItsOption) {
    struct Case {
        const char* clue;
        const char* reached;
        int success;
        bool headline;
    };
    // Covers a match on a later name, a match on a middle option, and the fall-back when no option
    // names the clue. Only the right answer plays the success sound and takes the headline away.
    const Case cases[] = {
        {"Letter", "Right.", 1, false}, // the second name of option 0
        {"Key", "Middle.", 0, true},
        {"Badge", "Wrong.", 0, true}, // in no option: the last one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clue);
        // Events and lines pile up over a test, so both are cleared to make the counts below
        // belong to this case alone.
        events.clear();
        lines.texts.clear();
        OpenPrompt();
        Prompt()->promptButton->Press();
        PresentClue(c.clue);
        EXPECT_EQ(lines.texts, (Names{c.reached, "After."}));
        EXPECT_EQ(Sounds("Success"), c.success);
        EXPECT_EQ(Prompt(), nullptr) << "the prompt goes after a choice";
        EXPECT_EQ(Notes(), nullptr);
        // A headline that is removed fades first, so its presence is read ten frames later.
        Step(10);
        EXPECT_EQ(Live<TypewriterDisplay>(GUILoader::TYPEWRITER) != nullptr, c.headline);
        EXPECT_EQ(state().typewriter.empty(), !c.headline);
    }
}

TEST_F(PresentPromptTest, ClosingTheNotesLeavesThePromptUpAndItOpensThemAgain) {
    OpenPrompt();
    // Two rounds show that closing leaves the prompt fit to open the notes again, and the empty
    // lines show that closing chooses nothing. The third opening then presents as usual.
    for (int round = 0; round < 2; ++round) {
        Prompt()->promptButton->Press();
        ASSERT_NE(Notes(), nullptr);
        Notes()->Close();
        Step(2);
        EXPECT_EQ(Notes(), nullptr);
        ASSERT_NE(Prompt(), nullptr);
        EXPECT_EQ(lines.texts, Names{});
    }
    Prompt()->promptButton->Press();
    PresentClue("Knife");
    EXPECT_EQ(lines.texts, (Names{"Right.", "After."}));
}

TEST_F(PresentPromptTest, ProjectingChangesTheButtonsRestingPressedAndHighlightedLooks) {
    runner->StartDialogue("Project");
    Step(3);
    PresentPrompt* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    // The resting look sits on the image itself and the others in the button's sprite state, so a
    // switch has to change both places.
    EXPECT_EQ(prompt->buttonImage->Sprite().path, "Art/Project");
    const SpriteState& sprites = prompt->promptButton->Sprites();
    EXPECT_EQ(sprites.pressedSprite.path, "Art/Project");
    EXPECT_EQ(sprites.highlightedSprite.path, "Art/Project Lit");
    EXPECT_EQ(sprites.disabledSprite.path, "Art/Off") << "the other looks stay";
    ASSERT_TRUE(prompt->buttonLabel);
    EXPECT_EQ(prompt->buttonLabel->GetText(), "Project") << "the word under the button follows";
}

TEST_F(PresentPromptTest, ProjectingWithoutAPromptOrPresentingUnknownEvidenceIsReported) {
    struct Case {
        const char* node;
        const char* message;
    };
    // The events are JSON text, in which a quote inside a message is written as a backslash and a
    // quote. The literal for the misspelt clue therefore spells out both characters.
    const Case cases[] = {
        {"StrayProject", "SwitchToProject: no present prompt is on screen"},
        {"StrayPrompt", "names \\\"Knive\\\", which is no clue"},
    };
    // Automated play is forced on so that the nodes can run their 60 frames with no button
    // pressed.
    AutomatedTester::ForceFlags(true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        events.clear();
        runner->StartDialogue(c.node);
        Step(60);
        const Names errors = EventsOf("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.node), std::string::npos) << errors[0];
    }
}

TEST_F(PresentPromptTest, TheAutomatedChoiceComesHalfASecondAfterTheOptionsWithoutTheNotes) {
    AutomatedTester::ForceFlags(true, false);
    runner->StartDialogue("Prompt");
    int waited = 0;
    // Waits for the options as well as the prompt, because the half second is counted from the
    // moment they are there. The limit of 200 frames ends the wait if they do not come.
    while (!(Prompt() && !Prompt()->options.empty()) && waited++ < 200)
        Step();
    ASSERT_NE(Prompt(), nullptr);
    int frames = 0;
    while (lines.texts.empty() && frames < 200) {
        Step();
        ++frames;
    }
    // Half a second at 60 frames a second.
    EXPECT_EQ(frames, 30);
    // The default walk of a menu starts from its last option.
    EXPECT_EQ(lines.texts.front(), "Wrong.");
    // Option 2 is the last of the three real options counted from 0; the copy kept at index 3 is
    // not the one reported.
    EXPECT_EQ(EventsOf("present"), Names{R"({"automated":true,"evidence":"Anything","option":2})"});
    for (const std::string& opened : EventsOf("gui-open"))
        EXPECT_NE(opened, R"({"name":"Items"})");
}

} // namespace
} // namespace corvane::game::testing
