// The "Tutorial" command and its card: showing, waiting for the player, sliding away.

#include "game/support/StoryTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/gui/TutorialPrompt.h"
#include "game/state/CorvaneException.h"

namespace corvane::game::testing {
namespace {

using Names = std::vector<std::string>;

// WindowX() and Alpha() go straight through Prompt(), so call them only while the card is on
// screen. Prompt() itself returns null once the element is gone, and the tests use that to see
// that the card has closed.
class TutorialTest : public StoryTest {
protected:
    TutorialPrompt* Prompt() {
        Object* element = loader->GetGUIElement(GUILoader::TUTORIAL);
        return element ? element->GetComponent<TutorialPrompt>() : nullptr;
    }
    float WindowX() { return Prompt()->windowTrans->GetObject()->localPosition.x; }
    float Alpha() { return Prompt()->cGroup->Alpha(); }
};

TEST_F(TutorialTest, TheCardShowsItsPictureHeaderAndTextWithTheLineBreaksOfTheScript) {
    runner->StartDialogue("Tutorial");
    TutorialPrompt* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->tutorialImage->Sprite().path, "Art/Evidence/Key");
    EXPECT_EQ(prompt->headerText->GetText(), "Keys");
    // The break in the script text must arrive as a real newline. The event checked next carries
    // the header and image but not this description.
    EXPECT_EQ(prompt->descriptionText->GetText(), "Keys open doors.\nTry one.");
    EXPECT_EQ(EventsOf("tutorial"), Names{R"({"header":"Keys","image":"Art/Evidence/Key"})"});
}

TEST_F(TutorialTest, TheCardFadesInThenSlidesIntoPlaceAndHoldsTheScriptUntilProgress) {
    runner->StartDialogue("Tutorial");
    // Authored 30 units right of centre; it starts 2000 further right.
    EXPECT_FLOAT_EQ(WindowX(), 2030);
    // The fade and the slide run one after the other: for ten frames the window stays at 2030
    // while alpha is below 1, and the eleventh completes the fade. Only then does x start to fall
    // towards 30.
    Step(10);
    EXPECT_FLOAT_EQ(WindowX(), 2030);
    EXPECT_LT(Alpha(), 1);
    Step(1);
    EXPECT_FLOAT_EQ(Alpha(), 1);
    Step(8);
    EXPECT_GT(WindowX(), 30);
    EXPECT_LT(WindowX(), 2030);
    // A press while the card is still sliding is not the one it waits for.
    PressProgress();
    // Long enough for the slide to finish. The script is still at "Before.", so the early press
    // was neither acted on nor kept for later.
    Step(60);
    EXPECT_FLOAT_EQ(WindowX(), 30);
    EXPECT_EQ(lines.texts, Names{"Before."});

    // This press dismisses the card. Six frames on, it is moving left past 30 and fading but still
    // exists, and the script waits until it has gone.
    PressProgress();
    Step(6);
    ASSERT_NE(Prompt(), nullptr);
    EXPECT_LT(WindowX(), 30);
    EXPECT_LT(Alpha(), 1);
    EXPECT_EQ(lines.texts, Names{"Before."});
    Step(20);
    EXPECT_EQ(Prompt(), nullptr);
    EXPECT_EQ(lines.texts, (Names{"Before.", "After."}));
    EXPECT_EQ(EventsOf("tutorial-dismissed"), Names{R"({"header":"Keys"})"});
    EXPECT_EQ(EventsOf("gui-close"), Names{R"({"name":"Tutorial"})"});
}

TEST_F(TutorialTest, UnderTheAutomatedPlaythroughTheCardClosesWithoutInput) {
    AutomatedTester::ForceFlags(true, false);
    runner->StartDialogue("Tutorial");
    Step(60);
    EXPECT_EQ(Prompt(), nullptr);
    EXPECT_EQ(lines.texts, (Names{"Before.", "After."}));
}

TEST_F(TutorialTest, ACardTakenAwayWhileItSlidesInEndsTheCommand) {
    runner->StartDialogue("Tutorial");
    // Eleven frames of fade and three of slide, so the card vanishes in mid-movement. The command
    // has to notice this and let the script go on without a press.
    Step(14);
    Object::Destroy(loader->GetGUIElement(GUILoader::TUTORIAL));
    Step(3);
    EXPECT_EQ(Prompt(), nullptr);
    EXPECT_EQ(lines.texts, (Names{"Before.", "After."}));
}

TEST_F(TutorialTest, ARegistryWithoutTheTutorialIsReportedByName) {
    // With the registry entry removed, the error must come out of StartDialogue itself, carrying
    // the name of the missing element. FAIL is reached only if nothing is thrown.
    std::erase_if(loader->guiElements, [](const LoadableGUI& r) { return r.name == "Tutorial"; });
    try {
        runner->StartDialogue("Tutorial");
        FAIL() << "the missing element went unnoticed";
    } catch (const DoesntExistException& e) {
        EXPECT_STREQ(e.what(),
                     "The GUI \"Tutorial\" does not exist but an attempt was made to access it.");
    }
}

} // namespace
} // namespace corvane::game::testing
