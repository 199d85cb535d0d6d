/*
 * Drives the main toolbar inside a running front end, from the restore that makes it visible to
 * the screens that its methods and the keys open. The tests start episode 1 through the load
 * sequence, since the toolbar is hidden on the title and the keys do nothing there. Results are
 * read from the toolbar's spacing and alpha, from the GUI elements present and from recorded
 * events. The shared count DialogueGUI::progressBlock matters throughout: while it is above zero,
 * a click on the screen does not collapse the toolbar.
 */
#include "game/support/FrontEndTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollView.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/TextLogGUI.h"
#include "game/frontend/SaveLoadGUI.h"
#include "game/gui/MainToolbar.h"
#include "game/stage/EpisodeLibrary.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class MainToolbarTest : public FrontEndTest {
protected:
    MainToolbar& toolbar() { return *MainToolbar::instance.Get(); }
    float Spacing() { return toolbar().layout->Spacing(); }
    AlphaGroup& Row() { return *toolbar().canvasGroup.Get(); }

    // Loading a state lowers the block by one when it ends, so it is raised here first to leave
    // the count balanced.
    void StartGame() {
        DialogueGUI::progressBlock += 1;
        Axiom::instance->StartSequence(
            SaveHandler::LoadGameState(EpisodeLibrary::instance->GetEpisode(1)->initState));
        ASSERT_TRUE(StepUntil([&] { return !EventsOf("restore").empty(); }, 400));
    }
    // Counts events instead of looking for the element, so a screen that was opened twice shows as
    // 2 even if only one is present.
    int Opened(const char* name) {
        int n = 0;
        for (const Event& e : EventsOf("gui-open"))
            n += e.fields.value("name", "") == name;
        return n;
    }
};

TEST_F(MainToolbarTest, TheRestoreShowsTheToolbarWhichExpandsAndCollapsesAlongTheCurve) {
    AlphaGroup& whole = *toolbar().toolbarCanvas.Get();
    EXPECT_EQ(whole.Alpha(), 0) << "hidden on the title";
    StartGame();
    EXPECT_EQ(whole.Alpha(), 1);
    EXPECT_TRUE(whole.Interactable());
    EXPECT_TRUE(whole.BlocksRaycasts());

    const float initial = toolbar().initialSpace;
    ASSERT_GT(initial, 0);
    toolbar().ExpandPress();
    EXPECT_FALSE(toolbar().expand->ActiveSelf());
    // Five frames in, the spacing must lie strictly between its two ends, which shows that it
    // slides and does not jump; the 60 frames after that are enough to finish.
    Step(5);
    EXPECT_LT(Spacing(), initial);
    EXPECT_GT(Spacing(), 0);
    EXPECT_FALSE(Row().Interactable()) << "clickable only at the end";
    Step(60);
    EXPECT_EQ(Spacing(), 0);
    EXPECT_EQ(Row().Alpha(), 1);
    EXPECT_TRUE(Row().Interactable());
    EXPECT_TRUE(Row().BlocksRaycasts());

    toolbar().CollapsePress();
    EXPECT_FALSE(Row().Interactable()) << "unclickable at once";
    EXPECT_FALSE(Row().BlocksRaycasts());
    EXPECT_TRUE(toolbar().expand->ActiveSelf());
    Step(60);
    EXPECT_EQ(Spacing(), initial);
    EXPECT_EQ(Row().Alpha(), 0);
}

TEST_F(MainToolbarTest, AClickOnTheScreenCollapsesItUnlessAControlHoldsTheDialogue) {
    StartGame();
    toolbar().ExpandPress();
    Step(60);
    // The same click is tried twice, first with the block at 1 and then with it back at 0, so the
    // block alone decides the result.
    DialogueGUI::progressBlock += 1; // the pointer rests on a control that blocks progress
    Press(Key::MouseLeft);
    EXPECT_TRUE(toolbar().expanded);
    DialogueGUI::progressBlock -= 1;
    ASSERT_EQ(DialogueGUI::progressBlock, 0);
    Press(Key::MouseLeft);
    EXPECT_FALSE(toolbar().expanded);
}

TEST_F(MainToolbarTest, AQuickClickOnMenuWhosePressAndReleaseShareAFrameLeavesItExpanded) {
    // A tap (or a scripted click) delivers the press and the release in one frame: the button
    // expands the toolbar on the release, and the same press must not count as a click that
    // collapses it again.
    StartGame();
    Button* menu = toolbar().expandButton.Get();
    ASSERT_NE(menu, nullptr);
    Canvas* canvas = menu->GetObject()->GetComponentInParent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    const Rect r = menu->GetObject()->GetComponent<RectTransform>()->WorldRect();
    const Vec2 at = canvas->CanvasToScreen({r.x + r.width / 2, r.y + r.height / 2});
    devices.MovePointer(at.x, at.y);
    Step(2);
    // Both changes fall between one BeginFrame and one engine step, so the press and the release
    // reach the GUI in the same frame. The 60 steps after it leave time for a wrong collapse to
    // show.
    devices.BeginFrame();
    devices.SetKey(Key::MouseLeft, true);
    devices.SetKey(Key::MouseLeft, false);
    engine->Step(1.0 / 60);
    Step(60);
    EXPECT_TRUE(toolbar().expanded);
    EXPECT_EQ(Row().Alpha(), 1);
    const Vec2 screen = Canvas::ScreenSize();
    devices.MovePointer(screen.x / 2, screen.y / 2); // off the row, which holds the dialogue
    Step(2);
    Press(Key::MouseLeft);
    EXPECT_FALSE(toolbar().expanded) << "the next click elsewhere still collapses it";
}

TEST_F(MainToolbarTest, TheTextLogOpensScrolledToTheNewestLine) {
    // The log is built while it is created, before it runs: a scroll started then never ran,
    // and the player had to scroll down past every line to find the last one.
    AutomatedTester::ForceFlags(true, true);
    StartGame();
    ASSERT_TRUE(StepUntil([&] { return DialogueGUI::instance->History().size() >= 12; }, 4000));
    Press(Key::L);
    Step(2);
    Object* log = Element(GUILoader::TEXT_LOG);
    ASSERT_NE(log, nullptr);
    ScrollView* view = log->GetComponentInChildren<TextLogGUI>()->scrollView.Get();
    ASSERT_NE(view, nullptr);
    // Without overflow there would be nothing to scroll, and the position check below would prove
    // nothing. Position 0 is the bottom, where the newest line stands.
    ASSERT_GT(view->Content()->WorldRect().height, view->Viewport()->WorldRect().height)
        << "more lines than the log shows at once";
    EXPECT_NEAR(view->VerticalNormalizedPosition(), 0.0f, 0.001f);
}

TEST_F(MainToolbarTest, TheInputsOpenEachScreenOnceAndNothingOnTheTitle) {
    Press(Key::S);
    Press(Key::L);
    EXPECT_EQ(Element(GUILoader::SAVE_LOAD), nullptr) << "the title takes no inputs";
    EXPECT_EQ(Element(GUILoader::TEXT_LOG), nullptr);

    StartGame();
    toolbar().SaveMenu();
    // The second call comes before any frame has passed, so it must be turned away although the
    // first screen has only just been asked for.
    toolbar().SaveMenu();
    Step();
    EXPECT_EQ(Opened(GUILoader::SAVE_LOAD), 1);
    loader().GetGUIElement<SaveLoadGUI>(GUILoader::SAVE_LOAD)->Close();
    Step();
    Press(Key::L);
    EXPECT_NE(Element(GUILoader::TEXT_LOG), nullptr);
    Press(Key::Escape);
    Step();
    EXPECT_EQ(Element(GUILoader::TEXT_LOG), nullptr) << "Escape closes the log";
    EXPECT_EQ(Element(GUILoader::SETTINGS), nullptr) << "and does not open the settings over it";
    Press(Key::Escape);
    EXPECT_NE(Element(GUILoader::SETTINGS), nullptr);
}

TEST_F(MainToolbarTest, NoToReturningToTheTitleLeavesTheGameAsItWas) {
    StartGame();
    const int loads = engine->SceneLoads();
    toolbar().GoToTitle();
    EXPECT_EQ(Message(), MainToolbar::TITLE_QUESTION);
    Answer("No");
    // Ninety frames give a return to the title time to begin if "No" failed to stop it.
    Step(90);
    EXPECT_EQ(engine->SceneLoads(), loads);
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

} // namespace
