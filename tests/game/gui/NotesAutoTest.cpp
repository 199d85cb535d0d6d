/*
 * Checks which option the notes pick by themselves when a script asks for evidence in an automated
 * playthrough. Each visit opens new notes, while the progress of the walk stays in the story
 * state, so the results depend on the visits made before. The library holds three items, and a
 * test decides through the unlocked clues which of them count as held.
 */
#include "game/support/NotesTestSupport.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class NotesAutoTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        AutomatedTester::ForceFlags(true, false);
        items->items.resize(1);
        for (const char* name : {"Knife", "Letter", "Key"})
            items->items[0].itemList.push_back(MakeItem(name, name));
    }

    /// Offers `texts` to freshly opened notes as the option handler would and waits for the
    /// automated choice; returns it, or -1 when none came.
    int Visit(const std::vector<std::string>& texts) {
        std::vector<script::Option> options;
        for (const std::string& text : texts) {
            options.emplace_back();
            options.back().line.text = text;
            options.back().index = static_cast<int>(options.size()) - 1;
        }
        NotesListGUI* notes = OpenNotes();
        int chosen = -1;
        // The callback writes to a local variable, so the notes have to be gone before this method
        // returns; the check on the loader below covers that.
        notes->ResolveOps(options, [&chosen](int index) { chosen = index; });
        // 29 steps stay just short of the half second and the two after them pass it, which pins
        // the delay from both sides.
        Step(29);
        EXPECT_EQ(chosen, -1) << "the choice waits half a second";
        Step(2);
        EXPECT_EQ(loader->GetGUIElement(GUILoader::ITEMS), nullptr);
        return chosen;
    }
};

TEST_F(NotesAutoTest, TheWalkPresentsTheDefaultThenEachHeldOptionDownwardsThenCloses) {
    State().unlockedClues = {"Letter", "Key"};
    const std::vector<std::string> menu = {"Knife", "Letter", "Key|Knife", "default", "back"};
    std::vector<int> choices;
    for (int visit = 0; visit < 5; ++visit)
        choices.push_back(Visit(menu));
    // Visit 1 takes "default" (3), visit 2 "Key|Knife" (2) because Key is held, visit 3 "Letter"
    // (1). Visit 4 finds Knife at 0 not held and takes "back" (4).
    EXPECT_EQ(choices, (std::vector<int>{3, 2, 1, 4, 3}))
        << "the fourth visit finds nothing held "
           "below and closes; the fifth starts over";
}

TEST_F(NotesAutoTest, AWalkThatEndsMarksTheActionDoneAndStartsFresh) {
    State().unlockedClues = {"Letter"};
    const std::vector<std::string> menu = {"Letter", "Knife", "Back"};
    EXPECT_EQ(Visit(menu), 1) << "a last option \"back\" in any case is skipped: the default first";
    EXPECT_TRUE(State().autoPresentInit);
    EXPECT_FALSE(State().autoNPCActDone);
    State().autoTestimony = true;
    // Option 0 is held and is also the last one the walk can reach, so presenting it ends the walk
    // at once, without a further visit that only closes.
    EXPECT_EQ(Visit(menu), 0);
    EXPECT_FALSE(State().autoPresentInit);
    EXPECT_TRUE(State().autoNPCActDone);
    EXPECT_FALSE(State().autoTestimony);
    EXPECT_EQ(Visit(menu), 1);
}

TEST_F(NotesAutoTest, AnOptionNamedDefaultIsPresentedWhenTheWalkReachesIt) {
    State().unlockedClues = {"Key"};
    // Visit 1 takes option 2 ("default" above "back"); visit 2 arrives at index 1, which is the
    // default text again in this menu, and presents it rather than walking on.
    const std::vector<std::string> menu = {"Key", "default", "default", "back"};
    std::vector<int> choices;
    for (int visit = 0; visit < 3; ++visit)
        choices.push_back(Visit(menu));
    EXPECT_EQ(choices, (std::vector<int>{2, 1, 0}));
}

TEST_F(NotesAutoTest, TheAutomatedPresentationIsReportedWithTheHeldName) {
    State().unlockedClues = {"Key"};
    // This first visit only presents the default, index 1. Its report is cleared so that the
    // second visit's is the only one compared; that one names Key alone, the held half of
    // "Knife|Key".
    Visit({"Knife|Key", "default", "back"});
    reported.clear();
    Visit({"Knife|Key", "default", "back"});
    EXPECT_EQ(reported, std::vector<std::string>{
                            R"(present:{"automated":true,"evidence":"Key","option":0})"});
}

} // namespace
