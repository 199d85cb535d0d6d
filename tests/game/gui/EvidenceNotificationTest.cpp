/*
 * Follows the evidence card frame by frame and checks the texts that announce evidence. The
 * fixture fills the item and spell libraries with overlapping names, opens the card through the
 * loader and samples its alpha and offset while a motion runs. The expected numbers assume one
 * sample at the start of a motion and one after each frame. The last test compiles a small script
 * at run time, so the message functions are exercised as a story would call them.
 */
#include "game/support/NotesTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/RectTransform.h"
#include "game/dialogue/Axiom.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/gui/EvidenceNotification.h"
#include "game/gui/ItemField.h"
#include "script/Compiler.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class EvidenceNotificationTest : public NotesTest {
protected:
    // Sets up the name clashes the look-up has to settle. Key and Candle are items of list 1, Map
    // is an item of list 0, and Candle is a spell as well. With the episode number at 1, list 1 is
    // searched and Map counts as unknown.
    void SetUp() override {
        NotesTest::SetUp();
        // Both lists have to exist before they are indexed below.
        items->items.resize(2);
        items->items[1].itemList.push_back(MakeItem("Key", "Small Key"));
        items->items[1].itemList.push_back(MakeItem("Candle", "Stub of Candle"));
        items->items[0].itemList.push_back(MakeItem("Map", "Debug Map"));
        for (const char* name : {"Candle", "Scrying"}) {
            spells->spellList.push_back({});
            spells->spellList.back().name = name;
            spells->spellList.back().displayName = std::string("The spell ") + name;
        }
        State().episodeNum = 1;
    }

    // Opens the card and lets one frame pass, so that a motion started next begins from a normal
    // frame length.
    EvidenceNotification* OpenCard() {
        auto* card = loader->LoadGUIElement<EvidenceNotification>(GUILoader::EVIDENCE_NOTIF);
        EXPECT_NE(card, nullptr);
        EXPECT_EQ(EvidenceNotification::instance.Get(), card);
        Step(); // motions measure their steps by the frame they start in
        return card;
    }

    struct Sample {
        float alpha;
        float x; // the window's offset from its authored place
    };
    /// Runs `motion` on the card and samples it as started and after every frame until it ends.
    std::vector<Sample> Track(EvidenceNotification* card, Sequence motion, float authoredX) {
        // Both pointers are taken before the motion starts, because Hide() destroys the card and
        // its references could not be followed afterwards.
        AlphaGroup* group = card->cGroup.Get();
        Object* window = card->windowTrans->GetObject();
        std::vector<Sample> samples;
        // Starting the sequence runs it up to its first wait, so the sample taken right after it
        // already shows the first step.
        SequenceHandle running = engine->GetScene().StartSequence(std::move(motion));
        auto sample = [&] {
            // Once the card's destruction has been asked for, the instance reads as none. The
            // pointers are then no longer followed and no sample is added.
            if (EvidenceNotification::instance)
                samples.push_back({group->Alpha(), window->localPosition.x - authoredX});
        };
        sample();
        // The limit of 120 frames keeps a motion that never ends from hanging the test; the check
        // after the loop then fails.
        for (int frame = 0; frame < 120 && running.IsRunning(); ++frame) {
            Step();
            sample();
        }
        EXPECT_FALSE(running.IsRunning());
        return samples;
    }
};

TEST_F(EvidenceNotificationTest, TheCardFadesInOffToTheRightForTwelveFramesThenSlidesInForFifteen) {
    // The card's sound is expected below, so the sound effects have to be in the scene before
    // Show() runs.
    engine->InstantiateTemplate("Audio/SFX");
    std::vector<std::string> sounds;
    int listener = GameEvents::AddListener([&](std::string_view kind, const nlohmann::json& f) {
        if (kind == "sound")
            sounds.push_back(f.dump());
    });
    EvidenceNotification* card = OpenCard();
    // Read before Show(), which moves the window away from this place.
    const float authoredX = card->windowTrans->GetObject()->localPosition.x;
    std::vector<Sample> samples = Track(card, card->Show(), authoredX);
    // Removed before the first ASSERT, which would return from the test and leave a listener
    // writing to a vector that is gone.
    GameEvents::RemoveListener(listener);
    EXPECT_EQ(sounds, std::vector<std::string>{R"({"loop":false,"name":"Evidence"})"});

    // Samples 0 to 11 are the fade, 12 to 26 the slide, and 27 and 28 show the window at rest.
    // With one sample taken at the start, that is 28 frames.
    ASSERT_EQ(samples.size(), 12u + 15u + 2u);
    for (size_t i = 0; i < 12; ++i) {
        // The window waits at its full offset while it fades in. Alpha rises by a twelfth each
        // frame: 1/12 in sample 0, 12/12 in sample 11.
        EXPECT_EQ(samples[i].x, 2000.0f) << "frame " << i;
        EXPECT_NEAR(samples[i].alpha, (i + 1) / 12.0f, 1e-5) << "frame " << i;
    }
    EXPECT_EQ(samples[11].alpha, 1.0f) << "fully opaque before it moves";
    for (size_t i = 12; i < 27; ++i) {
        EXPECT_LT(samples[i].x, samples[i - 1].x) << "frame " << i;
        EXPECT_EQ(samples[i].alpha, 1.0f);
    }
    // The first slide step has covered one fifteenth of the way, written here as 4/60: a frame of
    // 1/60 second in a slide of a quarter second. The sine curve is applied to that fraction.
    EXPECT_NEAR(samples[12].x, 2000.0f * (1 - Axiom::SineLerp(4.0f / 60)), 0.01);
    // Compared exactly, not nearly: the window has to land on its authored place without a
    // rounding remainder.
    EXPECT_EQ(samples[27].x, 0.0f);
    EXPECT_EQ(samples[28].x, 0.0f);
}

TEST_F(EvidenceNotificationTest, TheCardSlidesOutToTheLeftWhileFadingAndIsDestroyed) {
    EvidenceNotification* card = OpenCard();
    const float authoredX = card->windowTrans->GetObject()->localPosition.x;
    // The card is brought fully in first, so that hiding starts from alpha 1 and offset 0.
    Track(card, card->Show(), authoredX);
    std::vector<Sample> samples = Track(card, card->Hide(), authoredX);

    ASSERT_EQ(samples.size(), 15u) << "15 frames of sliding, then the card is destroyed";
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_LT(samples[i].x, samples[i - 1].x) << "frame " << i;
    // The slide ends as far to the left as the entrance began to the right.
    EXPECT_NEAR(samples[14].x, -2000.0f, 0.01);
    // Fade and slide start together. The fade needs 12 steps, samples 0 to 11, and the slide 15,
    // so the last three steps move a card that is already invisible.
    EXPECT_NEAR(samples[0].alpha, 1 - 1 / 12.0f, 1e-5);
    EXPECT_EQ(samples[11].alpha, 0.0f) << "the fade ends before the slide";
    Step();
    EXPECT_EQ(EvidenceNotification::instance.Get(), nullptr);
    EXPECT_EQ(loader->GetGUIElement(GUILoader::EVIDENCE_NOTIF), nullptr);
}

TEST_F(EvidenceNotificationTest, TheCardShowsTheEntryAsTheNotesWould) {
    EvidenceNotification* card = OpenCard();
    card->DisplayEvidence(EvidenceNotification::GetEvidence("Key"));
    EXPECT_EQ(TextOf(card->itemName), "Small Key");
    EXPECT_EQ(SpriteOf(card->itemIcon), "Art/Evidence/Key");
    EXPECT_EQ(TextOf(card->itemFields.at(0)->fieldHeader), "Type:");
    ASSERT_GE(card->itemFields.size(), 5u);
    // Showing an unknown entry has to clear what Key left on the card, both text and picture.
    card->DisplayEvidence(EvidenceNotification::GetEvidence("Nothing"));
    EXPECT_EQ(TextOf(card->itemName), "");
    EXPECT_EQ(SpriteOf(card->itemIcon), "Empty");
}

TEST_F(EvidenceNotificationTest, TheNarratorLinesNameTheEntryFoundAsAnItemBeforeASpell) {
    struct Case {
        const char* call;
        const char* line;
    };
    // Candle is both an item and a spell, and the item's display name wins. Scrying is found among
    // the spells alone. Map is not found for this episode, so the message falls back on the name
    // as it was written.
    const Case cases[] = {
        {"evidenceMessage(\"Key\")", "Narrator: Small Key has been added to your NOTES"},
        {"evidenceUpdateMessage(\"Key\")", "Narrator: Small Key has been updated in your NOTES"},
        {"evidenceMessage(\"Candle\")", "Narrator: Stub of Candle has been added to your NOTES"},
        {"evidenceMessage(\"Scrying\")",
         "Narrator: The spell Scrying has been added to your NOTES"},
        {"evidenceMessage(\"Map\")", "Narrator: Map has been added to your NOTES"},
    };
    // The runner is built by hand, since this fixture has no dialogue scene, and it needs the
    // variable storage before it can run a script.
    Object* dialogue = engine->GetScene().CreateObject("Dialogue");
    auto* runner = dialogue->AddComponent<DialogueRunner>();
    runner->variableStorage = handler;
    struct Lines : DialogueObserver {
        std::vector<std::string> seen;
        std::vector<std::string> speakers;
        void LineStarted(const script::Line& line) override {
            seen.push_back(line.fullText);
            speakers.push_back(line.characterName + " says " + line.text);
        }
    } lines;
    runner->AddObserver(&lines);
    // Writes one node in which each call stands in braces on a line of its own, such as
    // {evidenceMessage("Key")}. The function's result becomes the whole line, speaker included.
    std::string source = "title: Start\n---\n";
    for (const Case& c : cases)
        source += std::string("{") + c.call + "}\n";
    source += "===\n";
    script::Library functions;
    ScriptBindings::AddFunctions(functions);
    script::CompileOptions options;
    // The compiler is given the functions so that it can resolve the calls in the script.
    options.library = &functions;
    auto compiled = script::Compile({{"notify.yarn", source}}, options);
    ASSERT_TRUE(compiled.Succeeded());
    runner->SetProject(compiled.project);
    LogCapture log;
    runner->StartDialogue("Start");
    Step(2);
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.push_back(c.line);
    EXPECT_EQ(lines.seen, expected) << "Map is an item of another episode only: named as written";
    // The narrator speaks each message: the name before the colon is the line's speaker.
    ASSERT_EQ(lines.speakers.size(), std::size(cases));
    EXPECT_EQ(lines.speakers[0], "Narrator says Small Key has been added to your NOTES");
    EXPECT_EQ(lines.speakers[3], "Narrator says The spell Scrying has been added to your NOTES");
    // Five messages give a single report, the one for Map. The other four names are found.
    EXPECT_EQ(reported.size(), 1u) << "the unknown name is reported";
}

} // namespace
