// The commands that open the investigation menus as the script's option views.

#include "game/support/StoryTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "game/dialogue/DialogueOptionButton.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/gui/NPCToolbar.h"
#include "game/gui/TalkOptionGUI.h"

namespace corvane::game::testing {
namespace {

using Names = std::vector<std::string>;

class InvestigationMenusTest : public StoryTest {};

// The instance, the element held by the loader and the handler's active view have to be one and
// the same menu. Were they to differ, the options would go to a view that is not the one on
// screen.
TEST_F(InvestigationMenusTest, LoadTalkOpensTheTopicsAsTheViewOfTheNextOptions) {
    runner->StartDialogue("Talk");
    TalkOptionGUI* talk = TalkOptionGUI::instance.Get();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->GetObject(), loader->GetGUIElement(GUILoader::TALK_OPTIONS));
    EXPECT_EQ(OptionHandler::instance->activeOptionView.Get(), talk);
    EXPECT_EQ(talk->buttons[0]->textModule->GetText(), "Ask about the key");
    EXPECT_EQ(talk->buttons[1]->textModule->GetText(), "Leave");
    talk->buttons[0]->button->onClick.Invoke();
    // The click only makes the choice; these steps let the script reach its next line and the
    // closed menu leave the loader.
    Step(2);
    EXPECT_EQ(lines.texts, Names{"The key hung by the door."});
    EXPECT_EQ(loader->GetGUIElement(GUILoader::TALK_OPTIONS), nullptr);
}

TEST_F(InvestigationMenusTest, LoadNPCOpensTheToolbarAndSavesAtTheStartOfMain) {
    runner->StartDialogue("Hub");
    NPCToolbar* toolbar = NPCToolbar::instance.Get();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->GetObject(), loader->GetGUIElement(GUILoader::NPC_TOOLBAR));
    EXPECT_EQ(OptionHandler::instance->activeOptionView.Get(), toolbar);
    // The dialogue was started at "Hub", yet with the toolbar open the recorded position is
    // already "Main" at program 1, and the last valid save has to hold the same pair.
    EXPECT_EQ(state().currentNode, "Main");
    EXPECT_EQ(state().currentProgram, 1);
    // Asserted rather than expected because the next two lines dereference it.
    ASSERT_TRUE(saves()->lastValid);
    EXPECT_EQ(saves()->lastValid->currentNode, "Main");
    EXPECT_EQ(saves()->lastValid->currentProgram, 1);
    // A game saved now comes back at the start of the hub node.
    ASSERT_TRUE(saves()->SaveToSlot(2));
    EXPECT_EQ(saves()->GetDataFromSlot(2)->currentNode, "Main");
    EXPECT_EQ(saves()->GetDataFromSlot(2)->currentProgram, 1);

    toolbar->talkButton->onClick.Invoke();
    Step(2);
    EXPECT_EQ(lines.texts, (Names{"Back in the hall.", "Talking."}));
    EXPECT_EQ(loader->GetGUIElement(GUILoader::NPC_TOOLBAR), nullptr);
}

} // namespace
} // namespace corvane::game::testing
