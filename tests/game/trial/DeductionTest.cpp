// The deduction: how a field shows and turns, what the field commands keep, the phrase and its
// comparison, trying again on the same screen, faulty fields, and the automated choice.

#include "game/support/ReasoningTestSupport.h"

#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/services/Random.h"
#include "game/TextCase.h"
#include "game/gui/TypewriterDisplay.h"
#include "game/trial/DeductionField.h"
#include "game/trial/DeductionGUI.h"

namespace corvane::game::testing {
namespace {

// Runs the deduction scripts, turns the fields with their own buttons, confirms, and compares the
// lines, events and saved state that follow. Choices pass from the script command into a static
// list of loaded fields, then into the screen's fields, whose selections form the phrase that is
// compared with the solution. Start positions are random, so a test must turn each field it
// depends on before confirming. The helpers need the screen to be up, as they dereference it
// unchecked.
class DeductionTest : public ReasoningTest {
protected:
    DeductionGUI* View() { return Live<DeductionGUI>(GUILoader::DEDUCTION); }
    DeductionField& Field(size_t i) { return *View()->deductionFields[i]; }
    // Returns the texts in window order, so with three of them the middle entry is the current
    // choice.
    static Names Shown(const DeductionField& field) {
        Names texts;
        for (const Ref<Text>& text : field.deductionModules)
            texts.push_back(text->GetText());
        return texts;
    }
    // Turns field `i` with its buttons until it shows `choice`.
    void TurnTo(size_t i, const std::string& choice) {
        DeductionField& field = Field(i);
        // The next button wraps round, so one press per option reaches every choice. The bound
        // makes a choice that is not in the list fail the assertion below rather than loop for
        // ever.
        for (size_t n = 0; n < field.deductionOptions.size() && field.Selected() != choice; ++n)
            field.nextButton->Press();
        // A fatal assertion in a helper leaves only the helper, so the calling test carries on
        // after a failure here.
        ASSERT_EQ(field.Selected(), choice);
    }
    void Confirm() {
        View()->confirmButton->Press();
        // The script answers in the frames after the press, so lines and events are only worth
        // checking after these steps.
        Step(3);
    }
};

TEST_F(DeductionTest, AFieldShowsAWindowAroundItsChoiceThatWrapsAtTheEnds) {
    Object* object = engine->GetScene().CreateObject("Field");
    auto* field = object->AddComponent<DeductionField>();
    for (const char* name : {"a", "b", "c"}) {
        Object* text = engine->GetScene().CreateObject(name);
        text->SetParent(object);
        field->deductionModules.emplace_back(text->AddComponent<Text>());
    }
    // The field is put together by hand, with no template or screen, so UpdateFields has to be
    // called after the options or the index are set directly.
    field->deductionOptions = {"A", "B", "C"};
    field->selectedIndex = 2;
    field->UpdateFields();
    // The three texts show the indices one before, at and one after the choice. For index 2 of
    // three options that is 1, 2 and 3, and 3 wraps to 0, giving B, C, A.
    EXPECT_EQ(Shown(*field), (Names{"B", "C", "A"}));
    field->ShiftIndex(1);
    EXPECT_EQ(field->selectedIndex, 0);
    EXPECT_EQ(Shown(*field), (Names{"C", "A", "B"}));
    // Starting from index 0, the first step back wraps to 2 and the second reaches 1.
    field->ShiftIndex(-1);
    field->ShiftIndex(-1);
    EXPECT_EQ(field->selectedIndex, 1);
    EXPECT_EQ(Shown(*field), (Names{"A", "B", "C"}));

    field->deductionOptions = {"only"};
    // The old index 1 would lie outside the new list of one, so it is reset by hand before the
    // texts are refreshed.
    field->selectedIndex = 0;
    field->UpdateFields();
    EXPECT_EQ(Shown(*field), (Names{"only", "only", "only"})) << "a window wider than the list";
}

TEST_F(DeductionTest, FieldsAreKeptByIndexWithARandomStartAndTheRecordKeepsThemInCallOrder) {
    Run("DeducePart", 5);
    const auto& loaded = DeductionGUI::loadedDeductions;
    // The list reaches up to the highest index set. Setting only fields 2 and 0 therefore gives
    // three entries, with an empty one at index 1.
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].first, "A,B,C");
    EXPECT_FALSE(loaded[1].first.has_value()) << "a skipped index holds none";
    EXPECT_EQ(loaded[1].second, 0);
    EXPECT_EQ(loaded[2].first, "vase,key");
    // Each record is the index, a bar and the choices as written. Field 2 comes first because the
    // script set it first.
    EXPECT_EQ(state().deductionFields, (Names{"2|vase,key", "0|A,B,C"}));

    // The starts are drawn from the run's seeded generator: the same seed, the same starts;
    // over many seeds every choice comes up and none lies outside the list.
    std::set<int> starts;
    // Each seed is played twice with the fields cleared in between. The first start is saved
    // before the second round overwrites it, since the reference follows the static list.
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        Random::SetSeed(seed);
        GUILoader::YarnClearDeductionFields();
        GUILoader::YarnSetDeductionFields(0, "A,B,C");
        GUILoader::YarnSetDeductionFields(1, "single");
        const int first = loaded[0].second;
        Random::SetSeed(seed);
        GUILoader::YarnClearDeductionFields();
        GUILoader::YarnSetDeductionFields(0, "A,B,C");
        EXPECT_EQ(loaded[0].second, first);
        GUILoader::YarnSetDeductionFields(1, "single");
        EXPECT_EQ(loaded[1].second, 0) << "one choice always starts at it";
        starts.insert(first);
    }
    // Comparing the whole set checks two things at once: each of the three starts turned up, and
    // no index outside 0 to 2 did.
    EXPECT_EQ(starts, (std::set<int>{0, 1, 2}));
}

TEST_F(DeductionTest, TheScreenShowsTheQuestionAndOnlyTheFieldsTheScriptSet) {
    Run("Deduce", 200);
    DeductionGUI* view = View();
    ASSERT_NE(view, nullptr);
    // The script's square bracket tags become angle bracket tags on screen only, while the saved
    // state keeps the original text.
    EXPECT_EQ(view->question->GetText(), "Who <b>took</b> it?");
    EXPECT_EQ(state().deduction, "Who [b]took[/b] it?") << "kept as the script wrote it";
    EXPECT_EQ(loader->GetGUIElement(GUILoader::DEDUCTION_TYPEWRITER), nullptr)
        << "the question's typewriter gives way to the screen";
    EXPECT_EQ(view->solution, "the maid took the lantern");
    const Names choices[] = {{"The Gardener", "The Maid", "The Butler"},
                             {"took", "broke"},
                             {"the lantern", "the key", "the vase"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Field(i).GetObject()->ActiveSelf());
        EXPECT_EQ(Field(i).deductionOptions, choices[i]);
        // The start is random, so the middle text is compared with the field's own selection
        // instead of a fixed choice.
        EXPECT_EQ(Shown(Field(i))[1], Field(i).Selected());
    }
    EXPECT_FALSE(Field(3).GetObject()->ActiveSelf()) << "a field the script did not set";
}

TEST_F(DeductionTest, AWrongPhraseIsTriedAgainWithTheFieldsAsTheyWereLeft) {
    Run("Deduce", 200);
    ASSERT_NE(View(), nullptr);
    TurnTo(0, "The Butler");
    TurnTo(1, "took");
    TurnTo(2, "the lantern");
    Confirm();
    EXPECT_EQ(lines.texts, Names{"Not quite."});
    ASSERT_NE(View(), nullptr) << "the screen stays while the script answers";
    // The phrase is each selection in lower case followed by a space, which is why it ends in one.
    EXPECT_EQ(EventsOf("deduction"),
              Names{R"({"correct":false,"phrase":"the butler took the lantern "})"});
    EXPECT_EQ(Field(0).Selected(), "The Butler");
    EXPECT_EQ(Field(2).Selected(), "the lantern");
    EXPECT_EQ(View()->solution, "the maid took the lantern") << "the first set's solution stays";

    Confirm(); // the same fields tried again give the same answer
    EXPECT_EQ(lines.texts, (Names{"Not quite.", "Not quite."}));

    Field(0).previousButton->Press(); // The Butler -> The Maid
    Confirm();
    EXPECT_EQ(lines.texts, (Names{"Not quite.", "Not quite.", "Solved."}));
    EXPECT_EQ(View(), nullptr) << "DeductionHide takes it away";
    // Solving empties the question and fields in the saved state, but the static list of loaded
    // fields is separate and is not emptied with them.
    EXPECT_TRUE(state().deduction.empty());
    EXPECT_TRUE(state().deductionFields.empty());
    EXPECT_EQ(DeductionGUI::loadedDeductions.size(), 3u) << "the loaded fields stay";
}

TEST_F(DeductionTest, ThePhraseNeedsOnlyToContainTheAnswerInAnyCaseAndHiddenFieldsTakeNoPart) {
    Run("DeducePart", 5);
    ASSERT_NE(View(), nullptr);
    EXPECT_FALSE(Field(1).GetObject()->ActiveSelf()) << "the skipped field is hidden";
    const Names errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("field 1 was never set"), std::string::npos) << errors[0];
    for (const char* first : {"A", "B", "C"}) {
        SCOPED_TRACE(first);
        TurnTo(0, first);
        TurnTo(2, "vase");
        // The hidden field between these two adds nothing, not even a space, so A and vase give "a
        // vase " with single spaces.
        EXPECT_EQ(View()->Phrase(), ToLowerText(first) + " vase ");
    }
    // The last round left the first field on C, so the phrase is "c vase ". It is accepted because
    // it contains the answer, without having to equal it.
    Confirm();
    EXPECT_EQ(lines.texts, Names{"Solved."});
    // A second test of the comparison: "the MAID" in option 0 matches "The Maid" in a field.
    Run("Deduce", 200);
    TurnTo(0, "The Maid");
    TurnTo(1, "took");
    TurnTo(2, "the lantern");
    Confirm();
    // Only the last line is checked, because the list may still hold the lines of the earlier run.
    EXPECT_EQ(lines.texts.back(), "Solved.");
}

TEST_F(DeductionTest, FaultyFieldsAreReportedWithTheirPlaceAndTheScriptGoesOn) {
    Run("DeduceBad", 5);
    const Names errors = Errors();
    ASSERT_EQ(errors.size(), 4u);
    // Index 6 stretches the list past the screen's four fields. The message names as never set
    // only the empty ones the screen could show, which are 1, 2 and 3.
    const char* expected[] = {
        "SetDeductionField: field 1000 is outside", "SetDeductionField: field -1 is outside",
        "SetDeductionField: field 0 has no choices",
        "Deduction: fields are set up to index 6 but the screen has 4; those past it are not "
        "shown; fields 1, 2, 3 were never set"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(errors[i].find(expected[i]), std::string::npos) << errors[i];
        EXPECT_NE(errors[i].find("node \"DeduceBad\""), std::string::npos) << errors[i];
    }
    // Only accepted commands enter the record, so the three rejected calls leave no trace in what
    // a saved game would hold.
    EXPECT_EQ(state().deductionFields, (Names{"0|only", "6|far,away"}));
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->Phrase(), "only ") << "only the field the screen has and was set";
    Confirm();
    EXPECT_EQ(lines.texts, Names{"After."});
}

TEST_F(DeductionTest, TheAutomatedPlayerTurnsTheFieldsToAWrongAnswerThenToTheRightOne) {
    AutomatedTester::ForceFlags(true, false);
    Run("Deduce", 400);
    EXPECT_EQ(lines.texts, (Names{"Not quite.", "Solved."}));
    const Names reports = EventsOf("deduction");
    ASSERT_EQ(reports.size(), 2u);
    const nlohmann::json wrong = nlohmann::json::parse(reports[0]);
    // The default is true, so a report that lacks the key fails this check instead of passing as a
    // wrong answer.
    EXPECT_FALSE(wrong.value("correct", true));
    EXPECT_EQ(wrong.value("phrase", "").find("the maid took the lantern"), std::string::npos);
    EXPECT_EQ(reports[1],
              R"({"automated":true,"correct":true,"phrase":"the maid took the lantern "})");
    EXPECT_EQ(View(), nullptr);

    // An answer that the later fields alone make, and must be turned away from wherever the
    // fields start.
    for (std::uint64_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        // The seed has to be set before the script runs, since the fields draw their starts while
        // it does.
        Random::SetSeed(seed);
        // Earlier reports are cleared so that entry 0 below is this run's first answer.
        events.clear();
        Run("DeducePart", 100);
        const nlohmann::json answer = nlohmann::json::parse(EventsOf("deduction").at(0));
        EXPECT_FALSE(answer.value("correct", true));
        EXPECT_EQ(answer.value("phrase", "").find("vase"), std::string::npos);
        ASSERT_NE(View(), nullptr);
        // Called directly on the open screen after the wrong answer, this must bring field 2 round
        // to the answer from wherever it was left.
        EXPECT_TRUE(View()->TurnToSolution());
        EXPECT_EQ(Field(2).Selected(), "vase");
    }
}

} // namespace
} // namespace corvane::game::testing
