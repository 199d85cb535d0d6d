/*
 * Checks the menu in which the player picks a destination, and the automated walk that picks one
 * in the player's place. A short script loads a location, opens the menu with Move and offers
 * options, which the menu spreads over its buttons. A destination button changes the highlight and
 * the preview, and the move button then reports the option, while the way back is reported at
 * once. The tests press buttons through their components and read the reported indices from the
 * fixture's list.
 */
#include "game/support/LocationTestSupport.h"

#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/gui/GUILoader.h"
#include "game/gui/MoveToLocationGUI.h"
#include "game/gui/TextButton.h"

#include <limits>

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

// The fixture's menu has four destination buttons B0 to B3, a header, a preview and the move
// button "Go".
struct MoveMenuTest : LocationWorld {
    // Gives nullptr as long as no menu has been opened, so tests make sure of it before they use
    // the helpers below.
    MoveToLocationGUI* menu() { return MoveToLocationGUI::instance.Get(); }
    TextButton* Slot(size_t b) { return menu()->buttons[b].Get(); }
    bool Shown(size_t b) { return Slot(b)->GetObject()->ActiveSelf(); }
    std::string Label(size_t b) { return Slot(b)->textModule->GetText(); }
    int Style(size_t b) { return Slot(b)->textModule->Style(); }
    // The press goes through the button component, as a player's would, so a button that takes no
    // press is respected here as well.
    void Click(size_t b) { Slot(b)->GetObject()->GetComponent<Button>()->Press(); }
    void Move() { menu()->moveButton->GetComponent<Button>()->Press(); }
    std::string Header() { return menu()->locationHeader->GetText(); }
    std::string Preview() { return menu()->locationDisplay->Sprite().path; }
    bool MoveShown() { return menu()->moveButton->ActiveSelf(); }

    /// At `from`, offers `destinations` (each one option that loads it) and a way back.
    void OfferAt(const std::string& from, const std::vector<std::string>& destinations) {
        std::string body = "<<LoadLocation " + from + " false>>\n<<Move>>\n";
        for (const std::string& name : destinations)
            body += "-> " + name + "\n    <<LoadLocation " + name + " false>>\n";
        body += "-> Back\n    Stayed.\n";
        // A menu from an earlier offer may still be there. Remembering it lets the loop below wait
        // for the new one; otherwise the test would read the old preview.
        Ref<MoveToLocationGUI> before = MoveToLocationGUI::instance;
        Play(body);
        // Leaving an occupied location first waits for its occupant to fade.
        for (int i = 0; i < 20 && (!menu() || menu() == before.Get()); ++i)
            Step();
        // These checks end this helper but not the calling test, because a fatal failure returns
        // from the function it stands in.
        ASSERT_NE(menu(), nullptr);
        ASSERT_NE(menu(), before.Get());
    }
};

TEST_F(MoveMenuTest, TheCurrentLocationLeavesAnEmptySlotAndTheLastOptionReadsBack) {
    // The second option is spelled in lower case and is still recognised as the current location.
    // It keeps slot 1, which is hidden, so slot numbers and option numbers agree and BACK sits in
    // slot 2.
    OfferAt("Garden", {"Hall", "garden"});
    EXPECT_EQ(OptionHandler::instance->activeOptionView.Get(), menu());
    EXPECT_TRUE(Shown(0));
    EXPECT_EQ(Label(0), "Grand Hall");
    EXPECT_FALSE(Shown(1));
    EXPECT_TRUE(Shown(2));
    EXPECT_EQ(Label(2), "BACK");
    EXPECT_FALSE(Shown(3));
    EXPECT_EQ(Style(0), 2); // italic destinations
    EXPECT_EQ(Style(2), 0);
    // The first destination is highlighted.
    EXPECT_EQ(Header(), "Grand Hall");
    EXPECT_EQ(Preview(), "Art/Hall");
    EXPECT_TRUE(MoveShown());
    EXPECT_EQ(menu()->highlightLocation, "Hall");
}

TEST_F(MoveMenuTest, TheMoveButtonReportsTheHighlightedDestinationAndTheMenuCloses) {
    OfferAt("Garden", {"Hall", "garden"});
    Move();
    // Option 0 is the hall, which was highlighted when the menu opened, so no destination button
    // had to be pressed.
    EXPECT_EQ(chosen, (std::vector<int>{0}));
    EXPECT_EQ(state().location, "Hall");
    Step(2);
    EXPECT_EQ(GUILoader::instance->GetGUIElement("Move"), nullptr);
}

TEST_F(MoveMenuTest, BackReportsTheLastOptionAtOnce) {
    OfferAt("Garden", {"Hall", "garden"});
    Click(2);
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    EXPECT_TRUE(Saw("Stayed."));
}

TEST_F(MoveMenuTest, ADestinationButtonOnlyChangesThePreviewUntilTheMoveButton) {
    OfferAt("Garden", {"Hall", "Office"});
    Click(1);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(Header(), "Study");
    EXPECT_EQ(Preview(), "Art/Office");
    // Going back and forth must leave one highlight, the last one pressed, and report it once.
    Click(0);
    Click(1);
    Move();
    EXPECT_EQ(chosen, (std::vector<int>{1}));
    EXPECT_EQ(state().location, "Office");
}

TEST_F(MoveMenuTest, ThePreviewShowsTheDestinationsBackgroundOverride) {
    OfferAt("Hall", {"Garden"});
    EXPECT_EQ(Preview(), "Art/Garden");
    Play("<<OverrideLocBack Garden \"Art/Garden Night\">>");
    OfferAt("Hall", {"Garden"});
    EXPECT_EQ(Preview(), "Art/Garden Night");
}

TEST_F(MoveMenuTest, WithOnlyTheWayBackTheCurrentLocationStaysPreviewedWithoutTheMoveButton) {
    OfferAt("Garden", {});
    // With no destination to highlight, the header and the picture are those of the current
    // location.
    EXPECT_EQ(Header(), "Rose Garden");
    EXPECT_EQ(Preview(), "Art/Garden");
    EXPECT_FALSE(MoveShown());
    EXPECT_EQ(Label(0), "BACK");
    Move(); // a hidden move button takes no press
    Click(0);
    EXPECT_TRUE(Saw("Stayed."));
}

TEST_F(MoveMenuTest, UnavailableOptionsTakeNoSlotAndKeepTheirIndicesOutOfTheReports) {
    Play("<<LoadLocation Garden false>>\n<<Move>>\n-> Hall <<if false>>\n    Never.\n"
         "-> Office\n    <<LoadLocation Office false>>\n-> Back\n    Stayed.\n");
    ASSERT_NE(menu(), nullptr);
    // The unavailable hall is option 0 but gets no button, so the office, option 1, moves up into
    // slot 0. The report below must be the option's number 1 and not the slot's 0.
    EXPECT_EQ(Label(0), "Study");
    EXPECT_EQ(Label(1), "BACK");
    EXPECT_FALSE(Shown(2));
    Move();
    EXPECT_EQ(chosen, (std::vector<int>{1}));
}

TEST_F(MoveMenuTest, TheAutomatedWalkFollowsTheEpisodesOrderThenTakesTheFirstOption) {
    AutomatedTester::ForceFlags(true, false);
    AutomatedTester::instance->LoadEpisodeOrder(1); // Garden, Office, Hall
    // The text closes the first node and opens one that jumps back to itself, so the menu is
    // offered again after every choice. "GARDEN" must still match the order's entry.
    Play("<<LoadLocation Hall false>>\n<<jump Walk>>\n===\ntitle: Walk\n---\n<<Move>>\n"
         "-> Hall\n    <<LoadLocation Hall false>>\n-> GARDEN\n    <<LoadLocation Garden false>>\n"
         "-> Office\n    <<LoadLocation Office false>>\n-> Back\n<<jump Walk>>");
    // Drops the opening load of the hall, so that the list holds the walk's own choices.
    events.clear();
    eventFrames.clear();
    const int64_t start = Frame();
    // The fourth load comes at frame 138 and a fifth would come 36 frames later, at 174, so 150
    // frames catch exactly four.
    Step(150);
    std::vector<std::string> shown;
    std::vector<int64_t> at;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].rfind("location:", 0) == 0) {
            shown.push_back(events[i]);
            at.push_back(eventFrames[i] - start);
        }
    EXPECT_EQ(shown, (std::vector<std::string>{"location:Garden", "location:Office",
                                               "location:Hall", "location:Hall"}));
    // Half a second per choice, and leaving the hall or the office first waits 0.1 s for the
    // occupant to fade.
    EXPECT_EQ(at, (std::vector<int64_t>{36, 66, 102, 138}));
    // The order has three entries. The fourth choice falls back to the first option, and the index
    // still counts on to 4.
    EXPECT_EQ(state().autoLocIndex, 4);
    EXPECT_EQ(state().autoOptionIndex, 0); // the generic walk is left alone
}

TEST_F(MoveMenuTest, AnIndexFromASaveAtTheLargestIntTakesTheFirstOptionAndStaysPut) {
    AutomatedTester::ForceFlags(true, false);
    AutomatedTester::instance->LoadEpisodeOrder(1);
    // Adding one to the largest int would overflow, which is undefined in C++. The index must be
    // left as it is while the walk still takes an option.
    state().autoLocIndex = std::numeric_limits<int>::max();
    Play("<<LoadLocation Hall false>>\n<<Move>>\n-> Garden\n    <<LoadLocation Garden false>>\n"
         "-> Back\n    Stayed.\n");
    Step(60);
    EXPECT_EQ(chosen, (std::vector<int>{0}));
    EXPECT_EQ(state().autoLocIndex, std::numeric_limits<int>::max());
}

TEST_F(MoveMenuTest, AnEpisodeWithoutAnAuthoredOrderWalksNothingButTheFirstOption) {
    AutomatedTester::instance->LoadEpisodeOrder(3);
    EXPECT_TRUE(AutomatedTester::instance->loaded.locationOrder.empty());
    // Loading a known episode after the empty one shows that the empty order does not stick.
    AutomatedTester::instance->LoadEpisodeOrder(1);
    EXPECT_EQ(AutomatedTester::instance->loaded.locationOrder.size(), 3u);
}

} // namespace
