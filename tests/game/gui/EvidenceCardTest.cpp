// Handing out evidence with its card, updating it, dismissing the card, presenting.

#include "game/support/StoryTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Text.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "game/gui/EvidenceNotification.h"
#include "game/gui/NotesListGUI.h"
#include "game/stage/ItemLibrary.h"

namespace corvane::game::testing {
namespace {

using Names = std::vector<std::string>;

class EvidenceCardTest : public StoryTest {
protected:
    // Finds the card afresh on each call, since the instance comes and goes during a test. Gives
    // null when no card is open, so a test must not keep the pointer across frames in which the
    // card may close.
    EvidenceNotification* Card() {
        Object* element = loader->GetGUIElement(GUILoader::EVIDENCE_NOTIF);
        return element ? element->GetComponent<EvidenceNotification>() : nullptr;
    }
};

TEST_F(EvidenceCardTest, AnUnlockedClueIsRecordedOnceItsCardHasSlidInAndTheCardStays) {
    runner->StartDialogue("Unlock");
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(Card()->itemName->GetText(), "Small Key");
    // No frame has passed yet: the card is open and filled in, but neither the record nor the next
    // line has happened.
    EXPECT_TRUE(state().unlockedClues.empty());
    EXPECT_TRUE(lines.texts.empty());
    // Forty frames are more than the card's way in, which takes 12 frames of fading and 15 of
    // sliding.
    Step(40);
    EXPECT_EQ(state().unlockedClues, Names{"Key"});
    EXPECT_EQ(lines.texts, Names{"Got it."});
    EXPECT_EQ(EventsOf("evidence-unlocked"), Names{R"({"kind":"clue","name":"Key"})"});
    // Another second passes without a command, which shows that the card does not close on a
    // timer.
    Step(60);
    ASSERT_NE(Card(), nullptr);

    runner->StartDialogue("Dismiss");
    Step(40);
    EXPECT_EQ(Card(), nullptr);
    EXPECT_EQ(lines.texts, (Names{"Got it.", "Put away."}));
}

TEST_F(EvidenceCardTest, UnlockingAClueTwiceHoldsItTwice) {
    runner->StartDialogue("Unlock");
    Step(40);
    runner->StartDialogue("Unlock");
    Step(40);
    EXPECT_EQ(state().unlockedClues, (Names{"Key", "Key"}));
}

TEST_F(EvidenceCardTest, AnUpdateRemovesTheOldNameOnlyFromTheCollectionOfTheNewEntry) {
    struct Case {
        const char* node;
        Names clues, spells;
        Names cluesAfter, spellsAfter;
    };
    // In the first case Shield is dropped and Ward is added at the end. In the second there is no
    // Shield to drop, so Ward is just added. In the third the new entry, Key, is a clue, so the
    // old name Ward is sought among the clues and the spell Ward stays.
    const std::vector<Case> cases = {
        {"UpdateSpell", {}, {"Shield", "Other"}, {}, {"Other", "Ward"}},
        {"UpdateSpell", {}, {"Other"}, {}, {"Other", "Ward"}},
        {"UpdateClueOverSpell", {"Lamp"}, {"Ward"}, {"Lamp", "Key"}, {"Ward"}},
    };
    for (const Case& c : cases) {
        state().unlockedClues = c.clues;
        state().unlockedSpells = c.spells;
        runner->StartDialogue(c.node);
        Step(40);
        EXPECT_EQ(state().unlockedClues, c.cluesAfter) << c.node;
        EXPECT_EQ(state().unlockedSpells, c.spellsAfter) << c.node;
    }
    // The event still carries the old name Ward, although nothing was removed in that last case.
    EXPECT_EQ(EventsOf("evidence-updated").back(), R"({"kind":"clue","name":"Key","old":"Ward"})");
}

TEST_F(EvidenceCardTest, ANameInNeitherLibraryShowsAnEmptyCardRecordsNothingAndIsReported) {
    state().unlockedClues = {"Lamp"};
    runner->StartDialogue("UnlockUnknown");
    ASSERT_NE(Card(), nullptr);
    // The card opens even for an unknown name, with its text blank, and the script still goes on
    // to its next line.
    EXPECT_EQ(Card()->itemName->GetText(), "");
    Step(40);
    EXPECT_EQ(state().unlockedClues, Names{"Lamp"});
    EXPECT_TRUE(state().unlockedSpells.empty());
    EXPECT_EQ(lines.texts, Names{"Nothing."});
    ASSERT_EQ(EventsOf("error").size(), 1u);
    // The events are compared as JSON text, so the quotes inside the message appear with a
    // backslash before them.
    EXPECT_NE(EventsOf("error")[0].find(R"(UnlockEvidence in node \"UnlockUnknown\")"),
              std::string::npos);
    EXPECT_NE(EventsOf("error")[0].find(R"(\"Bogus\")"), std::string::npos);
}

TEST_F(EvidenceCardTest, DismissingWithoutACardGoesOnAtOnce) {
    runner->StartDialogue("Dismiss");
    // No frame is stepped: with nothing to slide out, the line is reached inside StartDialogue.
    EXPECT_EQ(lines.texts, Names{"Put away."});
}

TEST_F(EvidenceCardTest, LoadPresentMakesTheNotesTheViewOfTheNextOptions) {
    state().unlockedClues = {"Key"};
    runner->StartDialogue("Present");
    Object* element = loader->GetGUIElement(GUILoader::ITEMS);
    ASSERT_NE(element, nullptr);
    auto* notes = element->GetComponent<NotesListGUI>();
    // The notes have to be the active view before the options arrive, or the choice would be shown
    // elsewhere.
    EXPECT_EQ(OptionHandler::instance->activeOptionView.Get(), notes);
    Step(2);
    // The entry is displayed first because the button presents the one on show. The script's
    // answer then depends on which entry that was.
    notes->DisplayEvidence(ItemLibrary::instance->GetItem("Key"));
    notes->PresentButton();
    Step(2);
    EXPECT_EQ(lines.texts, Names{"Presented the key."});
}

TEST_F(EvidenceCardTest, WithoutAGUILoaderTheCommandsStillChangeTheRecord) {
    // Destruction is completed by the frame that follows. The loader pointer must not be used
    // after this.
    Object::Destroy(loader->GetObject());
    Step(1);
    runner->StartDialogue("Unlock");
    // One frame is enough here, since there is no card whose motion the command would wait for.
    Step(1);
    EXPECT_EQ(state().unlockedClues, Names{"Key"});
    runner->StartDialogue("Act");
    Step(2);
    // The act break's save point was taken; the next line has moved the position on since.
    EXPECT_EQ(state().location, "Garden");
    EXPECT_FLOAT_EQ(state().GetFloat(GameState::EPISODE_SECTION), 1);
    EXPECT_EQ(lines.texts, (Names{"Got it.", "Act over."}));
}

} // namespace
} // namespace corvane::game::testing
