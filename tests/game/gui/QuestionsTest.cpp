// The script's yes/no question and the act break's save question.

#include "game/support/StoryTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/gui/ActBreakCard.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/TextButton.h"

namespace corvane::game::testing {
namespace {

using Names = std::vector<std::string>;

// Dialog() looks the element up afresh on every call, so a null result means the question is not
// on screen. progressBlock is a static member of DialogueGUI, which is why the tests compare it
// with the value noted in SetUp and not with zero.
class QuestionsTest : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        blockBefore = DialogueGUI::progressBlock;
    }
    ConfirmationGUI* Dialog() {
        Object* element = loader->GetGUIElement(GUILoader::CONFIRMATION);
        return element ? element->GetComponent<ConfirmationGUI>() : nullptr;
    }
    static std::string Label(const Ref<TextButton>& b) { return b->textModule->GetText(); }
    // Invokes the button's handlers directly, with no pointer or hover involved. What follows from
    // the answer may need frames, so the tests call Step before they look at the result.
    static void Click(const Ref<TextButton>& b) { b->button->onClick.Invoke(); }
    int blockBefore = 0;
};

TEST_F(QuestionsTest, AScriptQuestionShowsItsLinesAndTheNextOptionsAsItsButtons) {
    runner->StartDialogue("Confirm");
    ConfirmationGUI* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog registers itself as the active option view, and that is how the script's next
    // options become its two buttons.
    EXPECT_EQ(OptionHandler::instance->activeOptionView.Get(), dialog);
    EXPECT_EQ(dialog->messageTextModule->GetText(), "Open the door?\nIt creaks.");
    EXPECT_EQ(Label(dialog->leftButton), "Yes");
    EXPECT_EQ(Label(dialog->rightButton), "No");
    // An open question holds exactly one progress block. The closing check expects the starting
    // value again, so a block released twice fails as surely as one never released.
    EXPECT_EQ(DialogueGUI::progressBlock, blockBefore + 1);
    Click(dialog->rightButton);
    Step(2);
    // The right button has to take the "No" branch. The question's own two lines went to the
    // dialog, so they must not turn up among the spoken lines.
    EXPECT_EQ(lines.texts, Names{"Left shut."});
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(DialogueGUI::progressBlock, blockBefore);
}

TEST_F(QuestionsTest, AnActBreakUnderTheAutomatedPlaythroughOnlyCountsTheSectionUp) {
    // The flag is set before the dialogue starts because the act break takes its automated path
    // within StartDialogue, before any Step.
    AutomatedTester::ForceFlags(true, false);
    state().SetValue(GameState::EPISODE_SECTION, 1.0f);
    state().currentNode = "Act";
    state().location = "Hall";
    runner->StartDialogue("Act");
    EXPECT_FLOAT_EQ(state().GetFloat(GameState::EPISODE_SECTION), 2);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(loader->GetGUIElement(GUILoader::ACT_BREAK), nullptr);
    EXPECT_EQ(state().location, "Hall");
    // The position must stay put: the event below names Garden and Second as the destination, yet
    // the live state is still in Hall and has not moved to Second.
    EXPECT_NE(state().currentNode, "Second");
    // There may be no save at all here, so lastValid is tested before it is read. A save that
    // already points to Second is what fails.
    EXPECT_FALSE(saves()->lastValid && saves()->lastValid->currentNode == "Second");
    EXPECT_EQ(lines.texts, Names{"Act over."});
    EXPECT_EQ(EventsOf("act-break"),
              Names{R"({"location":"Garden","next":"Second","section":2.0})"});
}

TEST_F(QuestionsTest, AnActBreakSavesAtTheNextNodeAndAsksWhetherToSave) {
    runner->StartDialogue("Act");
    EXPECT_FLOAT_EQ(state().GetFloat(GameState::EPISODE_SECTION), 1);
    ConfirmationGUI* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->messageTextModule->GetText(), "Would you like to save your progress?");
    EXPECT_EQ(Label(dialog->leftButton), "Yes");
    EXPECT_EQ(Label(dialog->rightButton), "No");
    EXPECT_TRUE(loader->waiting);
    // Behind the question, the card of the part that has ended (not a bare screen).
    Object* card = loader->GetGUIElement(GUILoader::ACT_BREAK);
    ASSERT_NE(card, nullptr);
    auto* shown = card->GetComponent<ActBreakCard>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->partLine->GetText(), "End of Part 1");
    EXPECT_EQ(shown->episodeTitle->GetText(), "Case") << "no episode library: the authored title";
    EXPECT_EQ(state().currentNode, "Second");
    EXPECT_EQ(state().currentProgram, 1);
    EXPECT_EQ(state().location, "Garden");
    // While the question is still open, both the live state and the last valid save already stand
    // at Second in Garden, whatever the player answers.
    ASSERT_TRUE(saves()->lastValid);
    EXPECT_EQ(saves()->lastValid->currentNode, "Second");
    EXPECT_EQ(saves()->lastValid->currentProgram, 1);
    EXPECT_EQ(saves()->lastValid->location, "Garden");
    // Thirty frames without an answer must not let the script run on to "Act over."
    Step(30);
    EXPECT_TRUE(lines.texts.empty());

    Click(dialog->rightButton);
    Step(3);
    EXPECT_FALSE(loader->waiting);
    EXPECT_EQ(lines.texts, Names{"Act over."});
    EXPECT_EQ(loader->GetGUIElement(GUILoader::SAVE_LOAD), nullptr);
    EXPECT_EQ(loader->GetGUIElement(GUILoader::ACT_BREAK), nullptr) << "the card goes with it";
}

TEST_F(QuestionsTest, AnActBreakAnsweredYesGoesOnOnlyAfterTheSaveScreenIsClosed) {
    runner->StartDialogue("Act");
    Click(Dialog()->leftButton);
    Step(2);
    Object* screen = loader->GetGUIElement(GUILoader::SAVE_LOAD);
    ASSERT_NE(screen, nullptr);
    // With the save screen open the script is still held. Destroying the screen's object is what
    // ends the wait, and the line follows within three frames.
    Step(60);
    EXPECT_TRUE(lines.texts.empty());
    Object::Destroy(screen);
    Step(3);
    EXPECT_EQ(lines.texts, Names{"Act over."});
}

} // namespace
} // namespace corvane::game::testing
