// The commands that open the investigation menus as the script's option views.

#include "StoryTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "game/dialogue/DialogueOptionButton.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/gui/TalkOptionGUI.h"

namespace corvane::game::testing {
namespace {

using Names = std::vector<std::string>;

// Adds nothing to StoryTest; the subclass gives these tests a suite name of their own.
class InvestigationMenusTest : public StoryTest {};

TEST_F(InvestigationMenusTest, LoadTalkOpensTheTopicsAsTheViewOfTheNextOptions) {
    // No frame is stepped before the checks below, so the menu must be open, registered as the
    // active view and filled by the time this call returns.
    runner->StartDialogue("Talk");
    TalkOptionGUI* talk = TalkOptionGUI::instance.Get();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->GetObject(), loader->GetGUIElement(GUILoader::TALK_OPTIONS));
    EXPECT_EQ(OptionHandler::instance->activeOptionView.Get(), talk);
    EXPECT_EQ(talk->buttons[0]->textModule->GetText(), "Ask about the key");
    EXPECT_EQ(talk->buttons[1]->textModule->GetText(), "Leave");
    talk->buttons[0]->button->onClick.Invoke();
    Step(2);
    // Comparing the whole list also proves that no other line was shown, before or after the
    // choice.
    EXPECT_EQ(lines.texts, Names{"The key hung by the door."});
    EXPECT_EQ(loader->GetGUIElement(GUILoader::TALK_OPTIONS), nullptr);
}

} // namespace
} // namespace corvane::game::testing
