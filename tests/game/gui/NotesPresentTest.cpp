/*
 * Checks the notes as the screen on which a script asks for evidence. Options builds the list a
 * script would offer, Present opens the notes with it, and the indices reported back gather in
 * `chosen`. The tests cover how option texts split into evidence names, which option an entry
 * leads to, that one choice is final, and how unknown names are reported. The last test puts the
 * notes between a running script and its next line, where the press alone decides the branch.
 */
#include "game/support/NotesTestSupport.h"

#include "engine/gui/Button.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/YarnOptionViewGUI.h"
#include "script/Compiler.h"

#include <optional>
#include <utility>

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

// An option's index is its position in the list, counted with the unavailable ones. With "Letter"
// unavailable at 1, "default" after it is still 2.
std::vector<script::Option> Options(std::vector<std::pair<std::string, bool>> texts) {
    std::vector<script::Option> options;
    for (auto& [text, available] : texts) {
        script::Option option;
        option.line.text = text;
        option.available = available;
        option.index = static_cast<int>(options.size());
        options.push_back(option);
    }
    return options;
}

class NotesPresentTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        items->items.resize(1);
        for (const char* name : {"Knife", "Dagger", "Letter", "Key"})
            items->items[0].itemList.push_back(MakeItem(name, std::string("The ") + name));
        // Knife is in the library but not collected, so Dagger is the first entry the notes
        // select.
        State().unlockedClues = {"Dagger", "Letter", "Key"};
    }

    /// Opens the notes in present mode with `options`; choices land in `chosen`.
    NotesListGUI* Present(const std::vector<script::Option>& options) {
        NotesListGUI* notes = OpenNotes();
        // The callback appends instead of overwriting, so a choice reported twice shows as two
        // entries.
        notes->ResolveOptions(options, [this](int index) { chosen.push_back(index); });
        return notes;
    }

    std::vector<int> chosen;
};

TEST_F(NotesPresentTest, EachEvidenceNameOfAnOptionLeadsToItUnlessTheOptionIsUnavailable) {
    NotesListGUI* notes = Present(
        Options({{"Knife|Dagger", true}, {"Letter", false}, {"default", true}, {"back", true}}));
    EXPECT_EQ(notes->defaultIndex, 2);
    EXPECT_EQ(notes->backIndex, 3);
    using Table = std::vector<std::pair<std::string, int>>;
    // "Knife|Dagger" gives two names for option 0. Letter is unavailable, so it leads to the
    // default, 2, and not to its own index 1.
    EXPECT_EQ(notes->options,
              (Table{{"Knife", 0}, {"Dagger", 0}, {"Letter", 2}, {"default", 2}, {"back", 3}}));
    EXPECT_TRUE(notes->presentButton->GetObject()->ActiveSelf());
}

TEST_F(NotesPresentTest, PresentingAnEntryReportsItsOptionTheDefaultOrBack) {
    struct Case {
        const char* firstOption;
        const char* presented; // nullptr: the notes are closed instead
        int reported;
    };
    // Spaces around the names do not count. Letter, whose option is unavailable, and Key, which no
    // option names, both fall back to the default at 2; closing the notes answers with "back" at
    // 3.
    const Case cases[] = {
        {"Knife|Dagger", "Dagger", 0}, {" Knife | Dagger ", "Dagger", 0},
        {"Knife|Dagger", "Letter", 2}, {"Knife|Dagger", "Key", 2},
        {"Knife|Dagger", nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firstOption) + " / " + (c.presented ? c.presented : "close"));
        chosen.clear();
        NotesListGUI* notes = Present(
            Options({{c.firstOption, true}, {"Letter", false}, {"default", true}, {"back", true}}));
        if (c.presented) {
            notes->DisplayEvidence(items->GetItem(c.presented));
            notes->presentButton->Press();
        } else {
            notes->closeButton->Press();
        }
        // The choice is made at the press, but the notes leave the loader only some steps later,
        // and the next case needs them gone.
        Step(2);
        EXPECT_EQ(chosen, std::vector<int>{c.reported});
        EXPECT_EQ(loader->GetGUIElement(GUILoader::ITEMS), nullptr)
            << "the notes close after the choice";
    }
}

TEST_F(NotesPresentTest, PresentOptionsWithoutADefaultAreReportedAndAnyEntryCloses) {
    NotesListGUI* notes = Present(Options({{"back", true}}));
    // The only option serves as the default as well, so whatever entry is presented reports 0 and
    // the script can go on.
    EXPECT_EQ(notes->defaultIndex, 0);
    notes->presentButton->Press();
    EXPECT_EQ(chosen, std::vector<int>{0});
    // Guards the access to the first report, the complaint about the option list, which is made
    // before the press.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("need at least a default option and a back option"),
              std::string::npos);
}

TEST_F(NotesPresentTest, TwoPressesInOneFrameReportOneChoiceAndOnePresentEvent) {
    NotesListGUI* notes = Present(Options({{"Dagger", true}, {"default", true}, {"back", true}}));
    notes->presentButton->Press();
    notes->presentButton->Press();
    // No step lies between the presses and this call, so the notes still exist. Closing them after
    // a choice must not add another answer, such as "back" at 2.
    notes->Close();
    EXPECT_EQ(chosen, std::vector<int>{0});
    EXPECT_EQ(reported, std::vector<std::string>{R"(present:{"evidence":"Dagger","option":0})"});
}

TEST_F(NotesPresentTest, OpeningAnEmptyTabKeepsTheOptionOfTheClueSelectedBefore) {
    NotesListGUI* notes =
        Present(Options({{"Key", true}, {"Dagger", true}, {"default", true}, {"back", true}}));
    // The value is an option index, not a place in the grid: Dagger is entry 0 of the clues but
    // option 1 of this list.
    ASSERT_EQ(notes->currentIndex, 1) << "the first clue, Dagger, is selected when the tab opens";
    notes->TabClick(NotesListGUI::EvidenceType::Spell);
    EXPECT_EQ(notes->currentIndex, 1);
    EXPECT_FALSE(notes->presentFields[0]->ActiveSelf()) << "nothing is selected on the empty tab";
    // Nothing shows, so nothing is offered: the kept option is not presented unseen.
    EXPECT_FALSE(notes->presentButton->GetObject()->ActiveSelf());
    // The button is pressed although it is hidden, so being out of sight is not enough: the press
    // itself has to do nothing.
    notes->presentButton->Press();
    EXPECT_TRUE(chosen.empty());
    notes->TabClick(NotesListGUI::EvidenceType::Clue);
    EXPECT_TRUE(notes->presentButton->GetObject()->ActiveSelf()) << "back on a selected clue";
    notes->presentButton->Press();
    EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_F(NotesPresentTest, EvidenceThatNoLibraryKnowsIsReportedOncePerName) {
    spells->spellList.push_back({});
    spells->spellList.back().name = "Scrying";
    LogCapture log;
    // Each of the first two options mixes a known name with an unknown one: Knife is an item and
    // Scrying a spell, so only Knive and Aster may be reported.
    const auto options = Options(
        {{"Knive|Knife", true}, {"Scrying | Aster", true}, {"default", true}, {"back", true}});
    Present(options);
    // The same options again must add no report, though these are newly opened notes.
    Present(options);
    std::vector<std::string> errors;
    for (const std::string& event : reported)
        errors.push_back(event);
    ASSERT_EQ(errors.size(), 2u) << "Knive and Aster, once each; default and back name no evidence";
    // The events carry the message as JSON text, so the quotes around the name are themselves
    // escaped in the string searched for.
    EXPECT_NE(errors[0].find("names \\\"Knive\\\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("names \\\"Aster\\\""), std::string::npos) << errors[1];
    int warnings = 0;
    for (const auto& entry : log.Entries())
        warnings += entry.message.find("present option") != std::string::npos;
    EXPECT_EQ(warnings, 2);

    characters->characterList.push_back({});
    characters->characterList.back().name = "Aster Vale";
    characters->characterList.push_back({});
    // "Aster Vale" alone would not do, as the whole name has to match; this entry matches "Aster"
    // apart from letter case.
    characters->characterList.back().name = "aster";
    reported.clear();
    // Forgets which messages were already given, so Knive is reported anew. Without this the count
    // would be 0 and would prove nothing about Aster.
    Log::ResetOnce();
    Present(options);
    EXPECT_EQ(reported.size(), 1u) << "a profile's name, in any letter case, is known evidence";
}

} // namespace

namespace {

// The notes as the active option screen of a running script.
TEST_F(NotesPresentTest, ThePresentedClueContinuesTheScriptWithTheOptionItLeadsTo) {
    Object* dialogue = engine->GetScene().CreateObject("Dialogue");
    auto* runner = dialogue->AddComponent<DialogueRunner>();
    runner->variableStorage = handler;
    auto* options = dialogue->AddComponent<OptionHandler>();
    struct Lines : DialogueObserver {
        std::vector<std::string> seen;
        void LineStarted(const script::Line& line) override { seen.push_back(line.text); }
    } lines;
    runner->AddObserver(&lines);
    // Each option leads to a line of its own, so the line seen tells which branch was taken.
    auto compiled = script::Compile({{"present.yarn", "title: Start\n---\n"
                                                      "-> Knife | Dagger\n    A blade.\n"
                                                      "-> Letter\n    A letter.\n"
                                                      "-> default\n    That proves nothing.\n"
                                                      "-> back\n    Never mind.\n===\n"}});
    ASSERT_TRUE(compiled.Succeeded());
    runner->SetProject(compiled.project);
    std::vector<std::string> choices;
    // The listener holds a reference to a local variable, so it is removed again before the test
    // ends.
    int listener = GameEvents::AddListener([&](std::string_view kind, const nlohmann::json& f) {
        if (kind == "choice")
            choices.push_back(f.dump());
    });

    NotesListGUI* notes = OpenNotes();
    // Set before the start, because the script's first statement is its options and they go to the
    // view that is active then.
    options->activeOptionView = notes;
    runner->StartDialogue("Start");
    notes->DisplayEvidence(items->GetItem("Dagger"));
    notes->presentButton->Press();
    Step(2);
    GameEvents::RemoveListener(listener);
    EXPECT_EQ(lines.seen, std::vector<std::string>{"A blade."});
    // The event carries the option's whole text and the view's name, not the entry that was
    // presented.
    EXPECT_EQ(choices, std::vector<std::string>{
                           R"({"index":0,"text":"Knife | Dagger","view":"NotesListGUI"})"});
    EXPECT_EQ(loader->GetGUIElement(GUILoader::ITEMS), nullptr);
}

} // namespace
