/*
 * Checks that item and spell data given as JSON turns into lists that can be searched, and that
 * faulty data is refused with a usable report. Small inputs written in place go through Parse, and
 * the results are put into a library object by hand before it is queried. The error cases run
 * through tables of text, expected place and expected wording. The last test reads the demo
 * content from disk through Load and checks that the picture paths found there resolve.
 */
#include "game/stage/ItemLibrary.h"
#include "game/stage/SpellLibrary.h"

#include "engine/core/Template.h"
#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/ResourcePath.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using namespace corvane::game;
using nlohmann::json;

namespace {

TEST(EvidenceLibraryTest, ItemsAreFoundOnlyAmongThoseOfTheirEpisode) {
    std::vector<ItemList> lists = ItemLibrary::Parse(json::parse(R"({"items": [
        {"name": "Debug", "itemList": [{"name": "Key", "displayName": "Debug Key"}]},
        {"name": "One", "itemList": [{"name": "Key", "displayName": "Small Key", "viewable": "Art/Key"},
                                     {"name": "Key", "displayName": "Second Key"}]}]})"),
                                                     "Items.json");
    // A list's position serves as its episode number, so Debug answers to 0 and One to 1. With two
    // lists, 2 and -1 fall outside and must give nullptr, not an entry of another episode.
    ItemLibrary library;
    library.items = lists;
    ASSERT_NE(library.GetItem("Key", 1), nullptr);
    EXPECT_EQ(library.GetItem("Key", 1)->displayName, "Small Key") << "the first of a name wins";
    EXPECT_EQ(library.GetItem("Key", 1)->viewable, "Art/Key");
    EXPECT_EQ(library.GetItem("Key", 0)->displayName, "Debug Key");
    EXPECT_EQ(library.GetItem("key", 1), nullptr) << "letter case counts";
    EXPECT_EQ(library.GetItem("Key", 2), nullptr);
    EXPECT_EQ(library.GetItem("Key", -1), nullptr);
}

TEST(EvidenceLibraryTest, SpellSchoolsAreWrittenByNameOrNumber) {
    std::vector<Spell> spells = SpellLibrary::Parse(json::parse(R"({"spellList": [
        {"name": "Scrying", "spellSchool": "Divination", "concentration": true},
        {"name": "Ward", "spellSchool": 5}]})"),
                                                    "Spells.json");
    ASSERT_EQ(spells.size(), 2u);
    EXPECT_EQ(spells[0].spellSchool, Spell::School::Divination);
    EXPECT_TRUE(spells[0].concentration);
    // The number 5 from the data is turned back into a name here, which ties the numbering of the
    // schools to their names.
    EXPECT_EQ(Spell::SchoolName(spells[1].spellSchool), "Abjuration");
    SpellLibrary library;
    library.spellList = spells;
    // Comparing addresses shows that the result points into the library's own list and is no copy.
    // Such a pointer dangles once spellList is reallocated.
    EXPECT_EQ(library.GetSpell("Ward"), &library.spellList[1]);
    EXPECT_EQ(library.GetSpell("ward"), nullptr);
}

TEST(EvidenceLibraryTest, AFaultyLibraryNamesTheFileAndThePlace) {
    // One faulty input: the JSON text, the start of the place the error must report, and a piece
    // of wording its message must contain.
    struct Case {
        const char* text;
        const char* pointer;
        const char* says;
    };
    const Case spellCases[] = {
        {R"({"spellList": [{"name": "A"}, {"name": "B", "spellSchool": "Alchemy"}]})",
         "/spellList/1/spellSchool", "Alchemy"},
        {R"({"spellList": [{"name": "A", "spellSchool": 7}]})", "/spellList/0/spellSchool",
         "0 to 6"},
        {R"({"spellList": [{"displayName": "A"}]})", "/spellList/0", "needs a \"name\""},
        {R"({"spellList": [{"name": "A", "colour": "red"}]})", "/spellList/0", "colour"},
        {R"({"spells": []})", "", "spells"},
    };
    for (const Case& c : spellCases) {
        SCOPED_TRACE(c.text);
        try {
            SpellLibrary::Parse(json::parse(c.text), "Spells.json");
            // Reached when Parse did not throw. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& error) {
            EXPECT_EQ(error.file, "Spells.json");
            // Compares the beginning alone, so a reported place may go deeper than the expected
            // one. The empty pointer of the last spell case therefore matches whatever place is
            // reported, and that case rests on its wording.
            EXPECT_EQ(error.place.substr(0, std::string(c.pointer).size()), c.pointer);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    const Case itemCases[] = {
        {R"({"items": [{"name": "E", "itemList": [{"name": "K", "viewabel": ""}]}]})",
         "/items/0/itemList/0", "viewabel"},
        {R"({"items": [{"name": "E", "itemList": [{"iconPath": "Art/K"}]}]})",
         "/items/0/itemList/0", "needs a \"name\""},
        {R"({"items": {"name": "E"}})", "/items", "list"},
    };
    for (const Case& c : itemCases) {
        SCOPED_TRACE(c.text);
        try {
            ItemLibrary::Parse(json::parse(c.text), "Items.json");
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& error) {
            EXPECT_EQ(error.file, "Items.json");
            EXPECT_EQ(error.place.substr(0, std::string(c.pointer).size()), c.pointer);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST(EvidenceLibraryTest, TheDemoLibrariesLoadAndEveryPictureTheyNameExists) {
    ContentRoot root(std::filesystem::path(CORVANE_CONTENT_DIR) / "demo");
    std::vector<ItemList> lists = ItemLibrary::Load(root, "Libraries/Items");
    // Fatal on a mismatch, because lists[1] and lists[2] are indexed right below.
    ASSERT_EQ(lists.size(), 3u) << "the debug room and the two episodes";
    EXPECT_EQ(lists[1].itemList.size(), 10u);
    EXPECT_EQ(lists[2].itemList.size(), 4u);
    std::vector<std::string> pictures;
    for (const ItemList& list : lists)
        for (const Item& item : list.itemList) {
            // The icon is collected even when its path is empty, so an item without one reaches
            // the check at the end, whereas an empty viewable is allowed and skipped.
            pictures.push_back(item.iconPath);
            if (!item.viewable.empty())
                pictures.push_back(item.viewable);
        }
    std::vector<Spell> spells = SpellLibrary::Load(root, "Libraries/Spells");
    EXPECT_GE(spells.size(), 3u);
    for (const Spell& spell : spells)
        pictures.push_back(spell.iconPath);
    pictures.push_back("Assets/Visuals/Resources/Empty.png");
    // Each path is checked without stopping at the first failure, so one run names all the missing
    // pictures.
    for (const std::string& picture : pictures)
        EXPECT_TRUE(root.Exists(ResourceKind::Sprite, ParseResourcePath(picture))) << picture;
}

} // namespace
