/*
 * Checks the confirmation dialog in its two forms: one fed with answers from the script, the other
 * called directly with a message and labels. Both end in the same path, in which a button press
 * reports the answer's index through the callback, releases the hold on the dialogue and takes the
 * dialog away. Record() supplies that callback and collects the indexes in the reported list.
 * Later tests cover the layout of long answers, the removal of an unanswered question, and the
 * automated playthrough that answers by itself.
 */
#include "game/support/ChoiceTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "game/gui/ConfirmationGUI.h"
#include "game/gui/TextButton.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

struct ConfirmationGUITest : ChoiceTest {
    ConfirmationGUI* dialog = nullptr;
    void SetUp() override {
        ChoiceTest::SetUp();
        dialog = Open<ConfirmationGUI>("Confirmation");
        // Checked once here, because the helpers and tests use these references without looking at
        // them again.
        ASSERT_TRUE(dialog && dialog->singleButton && dialog->leftButton && dialog->rightButton &&
                    dialog->messageTextModule);
    }
    /// Which answer buttons show, as "S", "LR" or "".
    std::string Shown() const {
        std::string shown;
        if (dialog->singleButton->GetObject()->ActiveSelf())
            shown += 'S';
        if (dialog->leftButton->GetObject()->ActiveSelf())
            shown += 'L';
        if (dialog->rightButton->GetObject()->ActiveSelf())
            shown += 'R';
        return shown;
    }
    static std::string Label(const Ref<TextButton>& b) { return b->textModule->GetText(); }
};

TEST_F(ConfirmationGUITest, ScriptAnswersBecomeTheButtonsWhateverTheirAvailability) {
    struct Case {
        std::vector<std::pair<std::string, bool>> options;
        std::string shown;
    };
    // One answer takes the single button and two take left and right; none or three show no
    // button. An answer marked as not available gets its button all the same, as the No in the
    // first case does.
    const Case cases[] = {{{{"Yes", true}, {"No", false}}, "LR"},
                          {{{"Understood", true}}, "S"},
                          {{}, ""},
                          {{{"A", true}, {"B", true}, {"C", true}}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The same dialog is used for all cases, so each call must also hide the buttons of the
        // one before.
        dialog->ResolveOptions(Options(c.options), Record());
        EXPECT_EQ(Shown(), c.shown);
    }
    dialog->ResolveOptions(Options({{"Yes", true}, {"No", false}}), Record());
    EXPECT_EQ(Label(dialog->leftButton), "Yes");
    EXPECT_EQ(Label(dialog->rightButton), "No");
    // The right button stands for the second answer, so it reports 1. The list holds nothing else,
    // which shows that setting up the answers reported nothing.
    dialog->rightButton->button->Press();
    EXPECT_EQ(reported, std::vector<int>{1});
}

TEST_F(ConfirmationGUITest, ASingleAnswerReportsZero) {
    dialog->ResolveOptions(Options({{"Understood", true}}), Record());
    EXPECT_EQ(Label(dialog->singleButton), "Understood");
    dialog->singleButton->button->Press();
    EXPECT_EQ(reported, std::vector<int>{0});
}

TEST_F(ConfirmationGUITest, TheDirectFormSetsMessageAndLabelsAndAnswersItsCaller) {
    dialog->ResolveOptions("Return to the title?", Record(), {"Yes", "No"});
    EXPECT_EQ(dialog->messageTextModule->GetText(), "Return to the title?");
    EXPECT_EQ(Shown(), "LR");
    EXPECT_EQ(Label(dialog->leftButton), "Yes");
    dialog->leftButton->button->Press();
    EXPECT_EQ(reported, std::vector<int>{0});
    ASSERT_EQ(choices.size(), 1u);
    // The direct form also records the choice under the dialog's name, with the same index that
    // its caller gets.
    EXPECT_EQ(choices[0], (std::pair<std::string, int>{"ConfirmationGUI", 0}));
}

TEST_F(ConfirmationGUITest, SentencesForAnswersGoOneAboveTheOtherAtOneSizeThatFits) {
    auto rect = [](const Ref<TextButton>& b) {
        return b->GetObject()->GetComponent<RectTransform>()->WorldRect();
    };
    // Strict comparisons, so rectangles that merely share an edge do not count as overlapping.
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    // Yes and No keep their buttons side by side at the authored size.
    dialog->ResolveOptions("Save into this slot?", Record(), {"Yes", "No"});
    // Kept as plain copies, because the width of the Yes button is compared with the long answer's
    // button after another dialog has been opened.
    const Rect yes = rect(dialog->leftButton), no = rect(dialog->rightButton);
    EXPECT_FLOAT_EQ(yes.y, no.y);
    EXPECT_LT(yes.x + yes.width, no.x);
    EXPECT_EQ(dialog->leftButton->textModule->FontSizeUsed(),
              dialog->leftButton->textModule->MaxFontSize());

    // An argument's answers: a long and a short sentence.
    ConfirmationGUI* asked = Open<ConfirmationGUI>("Confirmation");
    ASSERT_NE(asked, nullptr);
    dialog = asked;
    dialog->messageTextModule->SetText("Answer the butler.");
    dialog->ResolveOptions(
        Options({{"You never stole it. You hid it, so that Wren would be blamed.", true},
                 {"Thirty years is a long time.", true}}),
        Record());
    Text* first = dialog->leftButton->textModule.Get();
    Text* second = dialog->rightButton->textModule.Get();
    const Rect top = rect(dialog->leftButton), bottom = rect(dialog->rightButton);
    // The vertical axis points up, so the upper button has the larger y, and its lower edge must
    // lie above the top of the other.
    EXPECT_GT(top.y, bottom.y + bottom.height) << "the first answer above the second";
    EXPECT_FALSE(overlap(top, bottom));
    EXPECT_GT(top.width, 2 * yes.width) << "across the panel";
    const Rect message =
        dialog->messageTextModule->GetObject()->GetComponent<RectTransform>()->WorldRect();
    EXPECT_FALSE(overlap(message, top));
    const Rect panel =
        dialog->leftButton->GetObject()->Parent()->GetComponent<RectTransform>()->WorldRect();
    // Stacked buttons need more height than a single row, so the answers and the message are each
    // checked against the panel's lower and upper edge.
    for (const Rect& r : {top, bottom, message}) {
        EXPECT_GE(r.y, panel.y);
        EXPECT_LE(r.y + r.height, panel.y + panel.height);
    }
    // The long sentence sets the size for both, so the short one does not stand out in larger
    // letters.
    EXPECT_EQ(first->FontSizeUsed(), second->FontSizeUsed()) << "one size for both";
    EXPECT_GE(first->FontSizeUsed(), 28) << "readable, not shrunk to the smallest";
    EXPECT_GE(first->FittingFontSize(first->GetText()), first->FontSizeUsed()) << "and it fits";
    dialog->rightButton->button->Press();
    EXPECT_EQ(reported.back(), 1);
}

TEST_F(ConfirmationGUITest, TheDialogueIsHeldUntilTheFirstAnswerOnly) {
    // The two forms go through the same steps, so a hold that just one of them took or released
    // would show.
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "script");
        reported.clear();
        if (direct)
            dialog->ResolveOptions("Save?", Record(), {"Yes", "No"});
        else
            dialog->ResolveOptions(Options({{"Yes", true}, {"No", true}}), Record());
        EXPECT_EQ(DialogueGUI::progressBlock, 1);
        dialog->leftButton->button->Press();
        // The second press comes before a frame has removed the dialog, so its buttons can still
        // be pressed. It must neither report 1 nor give the hold back again, which would leave the
        // count at -1.
        dialog->rightButton->button->Press();
        EXPECT_EQ(reported, std::vector<int>{0});
        EXPECT_EQ(DialogueGUI::progressBlock, 0);
        Step(2);
        EXPECT_EQ(loader->GetGUIElement(GUILoader::CONFIRMATION), nullptr);
        // The answered dialog is gone by now, so the next pass needs a new one.
        dialog = Open<ConfirmationGUI>("Confirmation");
    }
}

TEST_F(ConfirmationGUITest, AQuestionTakenAwayUnansweredGivesBackItsHold) {
    dialog->ResolveOptions("Quit?", Record(), {"Yes", "No"});
    Object::Destroy(loader->GetGUIElement(GUILoader::CONFIRMATION));
    // The hold is given back by the removal itself, without an answer being reported; otherwise
    // the dialogue would stay blocked for good.
    Step();
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ConfirmationGUITest, TheAutomatedPlaythroughTakesTheFirstAnswerAndResetsTheOptionWalk) {
    AutomatedTester::ForceFlags(true, false);
    // Set beforehand, so that the check after the call proves a reset and not just an initial
    // value.
    state->autoOptionInit = true;
    dialog->ResolveOps(Options({{"Yes", true}, {"No", true}}), Record());
    EXPECT_FALSE(state->autoOptionInit);
    // The automated answer does not come within the call; 31 frames are enough for it to arrive
    // and release the hold.
    Step(31);
    EXPECT_EQ(reported, std::vector<int>{0});
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

TEST_F(ConfirmationGUITest, AnotherChoosingPolicyOfTheAutomatedPlaythroughAnswersByIt) {
    AutomatedTester::ForceFlags(true, false);
    AutomatedTester::choosePolicy = AutomatedTester::ChoosePolicy::Last;
    dialog->ResolveOps(Options({{"Yes", true}, {"No", true}}), Record());
    Step(31);
    // The policy is static and outlives the test, so it is put back to Cycle before the result is
    // checked.
    AutomatedTester::choosePolicy = AutomatedTester::ChoosePolicy::Cycle;
    EXPECT_EQ(reported, std::vector<int>{1});
}

TEST_F(ConfirmationGUITest, ShowingWritesConfirmToTheDebugLog) {
    LogCapture log;
    Step(2);
    // Show() only yields a sequence, so it has to be started on the dialog before it can write its
    // entry.
    dialog->StartSequence(dialog->Show());
    bool found = false;
    // Searched for among all entries, as other messages may have been captured along with it.
    for (auto& e : log.Entries())
        found = found || e.message == "Confirm";
    EXPECT_TRUE(found);
}

} // namespace
