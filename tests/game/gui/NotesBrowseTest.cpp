/*
 * Checks the notes as a player browses them: the grid of slots, the three tabs, the detail rows,
 * the picture of a clue and the hold on the dialogue. Tests set the libraries and the collected
 * names before opening the notes, then read the widgets back as plain strings and compare them
 * with what should be on screen. Closed notes need a few steps before they are gone, so a test
 * that opens them again steps in between.
 */
#include "game/support/NotesTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/gui/InventoryButton.h"
#include "game/gui/ItemField.h"
#include "game/gui/ViewableGUI.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

// The tests collect a leading part of this list, so Badge is the first entry whenever there is
// one. Display names get "The " in front, which shows whether a widget displays the name or the
// display name.
const char* const TEN[] = {"Badge",  "Diary", "Key",        "Knife", "Lantern",
                           "Letter", "Map",   "Paintbrush", "Photo", "Vial"};

class NotesBrowseTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        items->items.resize(1);
        for (const char* name : TEN)
            items->items[0].itemList.push_back(MakeItem(name, std::string("The ") + name));
    }

    /// How the grid shows button `b`: "icon", "place-holder" (shown, invisible, unusable) or
    /// "hidden".
    static std::string SlotState(NotesListGUI& notes, size_t b) {
        // Activity is asked first because a hidden slot's alpha says nothing. An icon needs full
        // alpha and use together, a place-holder neither. A mixed state returns its alpha, which
        // equals no expected word and so fails with a readable value.
        InventoryButton* slot = notes.inventoryButtons[b].Get();
        if (!slot->GetObject()->ActiveSelf())
            return "hidden";
        AlphaGroup* group = slot->canvasGroup.Get();
        if (group->Alpha() == 1 && group->Interactable())
            return "icon";
        if (group->Alpha() == 0 && !group->Interactable())
            return "place-holder";
        return "alpha " + std::to_string(group->Alpha());
    }
    // Blank rows are kept, so a row's position in the result is its position on screen and tests
    // can index it directly.
    static std::vector<std::pair<std::string, std::string>> Rows(NotesListGUI& notes) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (auto& field : notes.itemFields)
            rows.emplace_back(TextOf(field->fieldHeader), TextOf(field->fieldValue));
        return rows;
    }
};

TEST_F(NotesBrowseTest, TheGridFillsItsLastRowAndOneMoreSlotWithInvisiblePlaceHolders) {
    struct Case {
        size_t clues;
        size_t placeHoldersTo; // the last place-holder's index
    };
    // Rows are four slots wide. Five clues fill slots 0 to 4, the second row ends at 7 and the
    // extra slot is 8; ten clues give 11 and then 12. Four clues already fill their row, so only
    // slot 4 is added, and with no clues slot 0 alone is a place-holder.
    for (Case c : {Case{0, 0}, Case{1, 4}, Case{4, 4}, Case{5, 8}, Case{10, 12}}) {
        SCOPED_TRACE(std::to_string(c.clues) + " clues");
        State().unlockedClues.assign(std::begin(TEN), std::begin(TEN) + c.clues);
        NotesListGUI* notes = OpenNotes();
        // Guards the indexing of the first twenty slots and of the last one below.
        ASSERT_GE(notes->inventoryButtons.size(), 101u);
        for (size_t b = 0; b < 20; ++b) {
            std::string expected = b < c.clues             ? "icon"
                                   : b <= c.placeHoldersTo ? "place-holder"
                                                           : "hidden";
            EXPECT_EQ(SlotState(*notes, b), expected) << "button " << b;
        }
        EXPECT_EQ(SlotState(*notes, notes->inventoryButtons.size() - 1), "hidden");
        // With no clues there is no last icon to look up, since c.clues - 1 would wrap around for
        // an unsigned zero; the detail side has to be blank instead.
        if (c.clues > 0) {
            EXPECT_EQ(TextOf(notes->itemName), "The Badge") << "the first entry is shown at once";
            EXPECT_EQ(SpriteOf(notes->inventoryButtons[c.clues - 1]->sprite),
                      std::string("Art/Evidence/") + TEN[c.clues - 1]);
        } else {
            EXPECT_EQ(TextOf(notes->itemName), "");
            EXPECT_EQ(SpriteOf(notes->itemIcon), "Empty");
            EXPECT_EQ(TextOf(notes->itemDescription), "");
        }
        // The next case changes the collected clues and has to start from newly opened notes, so
        // these are closed and given time to go.
        notes->Close();
        Step(2);
    }
}

TEST_F(NotesBrowseTest, EachTabListsItsKindInCollectedOrderAndCannotBePressedWhileOpen) {
    // The library order, Scrying before Mending, is the reverse of the collected order, so the
    // expected list can only come from the collected one.
    for (const char* name : {"Scrying", "Mending"}) {
        spells->spellList.push_back({});
        spells->spellList.back().name = name;
        spells->spellList.back().displayName = name;
    }
    characters->characterList.push_back({});
    characters->characterList.back().name = "Aster Vale";
    characters->characterList.back().displayName = "Aster";
    // Map is collected twice and is listed twice: entries are not merged.
    State().unlockedClues = {"Map", "Key", "Map"};
    // No spell library entry is called "Nonsense", so the tab skips it and still shows the two
    // around it.
    State().unlockedSpells = {"Mending", "Nonsense", "Scrying"};
    // Written in lower case on purpose: a profile is found whatever the letter case of its name.
    State().unlockedProfiles = {"aster vale"};
    NotesListGUI* notes = OpenNotes();

    struct Case {
        int tab;
        std::vector<std::string> shown;
    };
    // The notes open on the clues, so tab 0 is tried last, when going there is a real change of
    // tab.
    const Case cases[] = {
        {1, {"Mending", "Scrying"}}, {2, {"Aster"}}, {0, {"The Map", "The Key", "The Map"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.tab));
        notes->TabClick(c.tab);
        EXPECT_EQ(notes->OpenTab(), c.tab);
        std::vector<std::string> shown;
        for (const Evidence* entry : notes->Entries())
            shown.push_back(entry->displayName);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(TextOf(notes->itemName), c.shown.front());
        Button* tabs[] = {notes->clueButton.Get(), notes->spellsButton.Get(),
                          notes->profilesButton.Get()};
        // Exactly one of the three buttons is unusable, and it has to change with the tab.
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(tabs[t]->Interactable(), t != c.tab) << "tab button " << t;
    }
}

TEST_F(NotesBrowseTest, TheTabButtonsAndIconsShowWhatTheyStandFor) {
    spells->spellList.push_back({});
    spells->spellList.back().name = "Scrying";
    spells->spellList.back().displayName = "Scrying";
    State().unlockedClues = {"Key", "Lantern"};
    State().unlockedSpells = {"Scrying"};
    NotesListGUI* notes = OpenNotes();
    // Slot 1 stands for the second collected clue, so the press has to replace the first one,
    // shown at opening.
    notes->inventoryButtons[1]->buttonModule->Press();
    EXPECT_EQ(TextOf(notes->itemName), "The Lantern");
    EXPECT_EQ(SpriteOf(notes->itemIcon), "Art/Evidence/Lantern");
    notes->spellsButton->Press();
    EXPECT_EQ(notes->OpenTab(), 1);
    EXPECT_EQ(TextOf(notes->itemName), "Scrying");
    notes->spellsButton->Press(); // the open tab's button does nothing
    notes->clueButton->Press();
    EXPECT_EQ(TextOf(notes->itemName), "The Key");
}

TEST_F(NotesBrowseTest, TheRowsOfEachKindOfEvidence) {
    Spell spell;
    spell.name = spell.displayName = "Scrying";
    spell.spellSchool = Spell::School::Divination;
    spell.incantation = "Aqua, monstra";
    spell.gesture = "Two fingers";
    spell.duration = "Ten minutes";
    spell.concentration = false;
    CharacterData character;
    character.name = character.displayName = "Wren";
    character.age = "34";
    character.occupation = "Detective";
    character.arcaneArt = "Divination";
    Item clue = MakeItem("Key", "Small Key");

    using Table = std::vector<std::pair<std::string, std::string>>;
    // One set of notes shows all the kinds in turn, from five filled rows to three to one. Text
    // left over from the kind before would show up in the rows expected to be blank. Labels are
    // compared exactly, and some of them end in a space.
    NotesListGUI* notes = OpenNotes();
    notes->DisplayEvidence(&spell);
    EXPECT_EQ(Rows(*notes), (Table{{"School:", "Divination"},
                                   {"Incantation:", "Aqua, monstra"},
                                   {"Gesture: ", "Two fingers"},
                                   {"Duration: ", "Ten minutes"},
                                   {"Concentration: ", "No"}}));
    notes->DisplayEvidence(&character);
    EXPECT_EQ(Rows(*notes), (Table{{"Age:", "34"},
                                   {"Occupation:", "Detective"},
                                   {"Arcane Art: ", "Divination"},
                                   {"", ""},
                                   {"", ""}}));
    notes->DisplayEvidence(&clue);
    EXPECT_EQ(Rows(*notes), (Table{{"Type:", "Clue"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}}));
    spell.concentration = true;
    notes->DisplayEvidence(&spell);
    EXPECT_EQ(Rows(*notes)[4], (std::pair<std::string, std::string>{"Concentration: ", "Yes"}));
    notes->DisplayEvidence(nullptr);
    EXPECT_EQ(Rows(*notes)[4], (std::pair<std::string, std::string>{"Concentration: ", "Yes"}))
        << "clearing the display leaves the rows";
}

TEST_F(NotesBrowseTest, AClueWithAPictureOpensItAndOneWithoutHidesTheViewButton) {
    Item plain = MakeItem("Key", "Small Key");
    // The picture is given as a project path with an extension; the viewer is expected to show
    // "Art/Evidence/Map", the same path without "Assets/Resources/" and ".svg".
    Item pictured = MakeItem("Map", "Garden Map", "Assets/Resources/Art/Evidence/Map.svg");
    NotesListGUI* notes = OpenNotes();
    Object* view = notes->viewButton->GetObject();
    // The clue without a picture comes first, so the second one also proves that a hidden view
    // button is brought back.
    notes->DisplayEvidence(&plain);
    EXPECT_FALSE(view->ActiveSelf());
    notes->DisplayEvidence(&pictured);
    EXPECT_TRUE(view->ActiveSelf());
    notes->DisplayEvidence(&pictured); // shown twice: still one picture per click
    notes->viewButton->Press();
    auto* viewable = loader->GetGUIElement<ViewableGUI>(GUILoader::VIEWABLE);
    ASSERT_NE(viewable, nullptr);
    EXPECT_EQ(SpriteOf(viewable->imageModule), "Art/Evidence/Map");
    EXPECT_EQ(loader->Container()->ChildCount(), 4u) << "toolbar, title, notes and one picture";
}

TEST_F(NotesBrowseTest, TheOpenNotesHoldTheDialogueUntilTheyAreGone) {
    // The counter is shared and static, so the test compares with its value at the start rather
    // than with zero.
    const int before = DialogueGUI::progressBlock;
    NotesListGUI* notes = OpenNotes();
    EXPECT_EQ(DialogueGUI::progressBlock, before + 1);
    EXPECT_FALSE(notes->presentButton->GetObject()->ActiveSelf())
        << "browsing offers no present button";
    notes->Close();
    Step(2);
    EXPECT_EQ(loader->GetGUIElement(GUILoader::ITEMS), nullptr);
    EXPECT_EQ(DialogueGUI::progressBlock, before);
}

TEST_F(NotesBrowseTest, ACollectedNameNoLibraryKnowsIsLeftOutAndLoggedOnce) {
    State().unlockedClues = {"Key", "Lantren", "Map"};
    // Set up before the notes open, because opening them already lists the clues and may log the
    // warning.
    LogCapture log;
    NotesListGUI* notes = OpenNotes();
    // Lists the clues a second time; without the once-only rule the name would be logged twice.
    notes->TabClick(0);
    ASSERT_EQ(notes->Entries().size(), 2u);
    EXPECT_EQ(notes->Entries()[1]->name, "Map");
    int warnings = 0;
    for (const auto& entry : log.Entries())
        warnings += entry.message.find("\"Lantren\"") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

} // namespace
