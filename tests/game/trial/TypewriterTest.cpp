// The typewriter headline: "Typewriter" and "DeduceTypewriter", the word-by-word typing, the
// hover copy above a prompt and its fading away.

#include "game/support/TrialTestSupport.h"

#include "engine/core/Object.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "game/dialogue/Axiom.h"
#include "game/effects/ShakeModule.h"
#include "game/gui/TypewriterDisplay.h"

namespace corvane::game::testing {
namespace {

// Steps headlines through their life: words typed singly, the whole sentence shown, a hover copy
// put above a prompt, and the fade that removes it. The state keeps the text apart from the
// element, so a headline can be rebuilt from a save, and clearing the state does not wait for the
// element to go. HoverText and RemoveHover are sequences, so the tests hand them to Axiom to run.
// Lines, sounds and events show that the script waits or goes on as it should.
class TypewriterTest : public TrialTest {
protected:
    TypewriterDisplay* Display(const char* guiname = GUILoader::TYPEWRITER) {
        return Live<TypewriterDisplay>(guiname);
    }
    // The word shown in each frame while typing, until the whole sentence shows.
    Names TypedWords(int frames) {
        Names seen;
        // Sampling each frame sees a word many times, so a text equal to the last one is skipped;
        // the same word twice in a row would be listed once. The loop stops on the frame where the
        // sentence is first seen, which lets the caller time the typing.
        for (int i = 0; i < frames; ++i) {
            TypewriterDisplay* display = Display();
            if (!display || display->fullSentence->GetObject()->ActiveSelf())
                break;
            const std::string& shown = display->word->GetText();
            if (seen.empty() || seen.back() != shown)
                seen.push_back(shown);
            Step();
        }
        return seen;
    }
};

TEST_F(TypewriterTest, AHeadlineTypesWordByWordWithAKeyStrikeEachThenShowsTheWholeSentence) {
    runner->StartDialogue("Headline");
    ASSERT_NE(Display(), nullptr);
    EXPECT_EQ(state().typewriter, "<i>Who</i> was <b>there?</b>")
        << "the record keeps every square-bracket tag in angle brackets";
    EXPECT_FALSE(state().typewriterHovered);

    const int64_t start = engine->GetScene().FrameCount();
    EXPECT_EQ(TypedWords(60), (Names{"<i>Who</i>", "was", "[b]there?[/b]"}))
        << "the display converts only the italic tags";
    const int64_t shown = engine->GetScene().FrameCount();
    // Three words at 0.16 s each: 0.48 s, rounded up to whole frames at each word.
    EXPECT_GE((shown - start) / 60.0, 0.48);
    // A word's 0.16 s is 9.6 frames and so takes 10, which makes 30 for three words; one more is
    // allowed for the frame the typing starts in.
    EXPECT_LE(shown - start, 31);
    EXPECT_EQ(Sounds("Typewriter Key"), 3);
    EXPECT_EQ(Sounds("Typewriter Ding"), 1);
    EXPECT_EQ(Display()->fullSentence->GetText(), "<i>Who</i> was [b]there?[/b]");
    EXPECT_FALSE(Display()->word->GetObject()->ActiveSelf());
    EXPECT_TRUE(Display()->textShake.Get()) << "the sentence's own shaker is found and used";
    EXPECT_TRUE(Display()->textShake->shaking);
    EXPECT_EQ(EventsOf("typewriter"), Names{R"({"text":"<i>Who</i> was [b]there?[/b]"})"});

    // The script goes on a second after the sentence shows; the headline stays.
    Step(55);
    // The pause is 60 frames, so it is sampled on both sides: nothing new after 55, the next line
    // after 65.
    EXPECT_EQ(lines.texts, Names{"Before."});
    Step(10);
    EXPECT_EQ(lines.texts, (Names{"Before.", "After."}));
    EXPECT_NE(Display(), nullptr);
}

TEST_F(TypewriterTest, TwoBlanksInARowTypeAnEmptyWordForOneStep) {
    runner->StartDialogue("DoubleBlank");
    // Splitting at each blank leaves an empty word between the two, and it costs a key strike like
    // the others, hence three.
    EXPECT_EQ(TypedWords(60), (Names{"Two", "", "blanks"}));
    EXPECT_EQ(Sounds("Typewriter Key"), 3);
}

TEST_F(TypewriterTest, AHeadlineWithoutWordsIsReportedWithItsPlaceAndTheScriptGoesOn) {
    runner->StartDialogue("NoWords");
    Step(2);
    EXPECT_EQ(lines.texts, Names{"After."});
    // The headline is refused before anything is loaded or recorded, so neither the screen nor a
    // save is left with an empty one.
    EXPECT_EQ(Display(), nullptr);
    EXPECT_EQ(state().typewriter, "");
    const Names errors = EventsOf("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Typewriter: the headline has no words"), std::string::npos);
    EXPECT_NE(errors[0].find("node \\\"NoWords\\\""), std::string::npos) << errors[0];
}

TEST_F(TypewriterTest, TheDeductionQuestionIsKeptAndTypedWithItsTagsConverted) {
    runner->StartDialogue("Question");
    EXPECT_EQ(state().deduction, "Who <b>lied</b>?");
    // The question has its own field, and the headline's stays empty. Unlike a plain headline, its
    // bold tags are converted on the display as well.
    EXPECT_EQ(state().typewriter, "");
    TypewriterDisplay* display = Display(GUILoader::DEDUCTION_TYPEWRITER);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->word->GetText(), "Who");
    Step(40);
    EXPECT_EQ(display->fullSentence->GetText(), "Who <b>lied</b>?");
}

TEST_F(TypewriterTest, TheHoverCopyOfARestoredHeadlineShowsTheRecordedText) {
    state().typewriter = "Who was there?";
    state().typewriterHovered = true;
    auto* display = loader->LoadGUIElement<TypewriterDisplay>(GUILoader::TYPEWRITER);
    // Hands over the recorded text first, because no sentence has been typed that the hover copy
    // could take its words from.
    display->LoadHoverText(state().typewriter);
    EXPECT_EQ(display->fullSentence->GetText(), "") << "a restored hover copy has no sentence";

    Ref<TypewriterDisplay> live(display);
    Axiom::instance->StartSequence(display->HoverText());
    // Read without stepping a frame, so the sequence must do this part of its work as soon as it
    // is started.
    EXPECT_EQ(display->hoverText->GetText(), "Who was there?");
    EXPECT_TRUE(display->hoverText->GetObject()->ActiveSelf());
    EXPECT_FALSE(display->fullSentence->GetObject()->ActiveSelf());
    EXPECT_EQ(display->background->GetColour(), Colour::Clear());
    // The background is both clear and closed to raycasts, so that it does not catch clicks meant
    // for what lies under it.
    EXPECT_FALSE(display->background->RaycastTarget());
}

TEST_F(TypewriterTest, RemovingTheHoverClearsTheRecordAtOnceAndTheElementGoesAfterATenthOfASecond) {
    runner->StartDialogue("Headline");
    // Typing takes about 30 frames, so after 40 the whole sentence is up for the hover copy to
    // take over, its bold tags still in square brackets.
    Step(40);
    // A reference, not a bare pointer, because the element is destroyed during the test and the
    // check at the end relies on it turning false.
    Ref<TypewriterDisplay> display(Display());
    Axiom::instance->StartSequence(display->HoverText());
    EXPECT_TRUE(state().typewriterHovered);
    EXPECT_EQ(display->hoverText->GetText(), "<i>Who</i> was [b]there?[/b]");
    ASSERT_TRUE(display->hoverPlate);
    EXPECT_TRUE(display->hoverPlate->GetObject()->ActiveSelf()) << "the question on its plate";

    Axiom::instance->StartSequence(display->RemoveHover());
    EXPECT_EQ(state().typewriter, "") << "a save taken during the fade has no headline";
    // A tenth of a second is 6 frames, so 3 lands in the middle of the fade and the 4 below go
    // just past its end.
    Step(3);
    ASSERT_TRUE(display);
    EXPECT_GT(display->hoverText->GetColour().a, 0);
    EXPECT_LT(display->hoverText->GetColour().a, 1);
    EXPECT_LT(display->hoverPlate->GetColour().a, 0.8f) << "the plate fades with it";
    Step(4);
    EXPECT_FALSE(display);
    EXPECT_EQ(Display(), nullptr);
}

} // namespace
} // namespace corvane::game::testing
