// The character table's lookups and the cache of portrait templates.

#include "game/support/StageTestSupport.h"

#include <gtest/gtest.h>

namespace corvane::game::stagetest {
namespace {

// Only the first word decides, so a wrong surname still resolves and a surname alone does not.
// "Wren Other" has a record of its own, yet gives "Wren Ashby", because the first record with that
// first word wins.
TEST(CharacterLibrary, AFirstWordInAnyCaseGivesTheFullNameOfTheFirstMatch) {
    StageWorld world;
    const struct {
        const char* given;
        const char* full;
    } cases[] = {
        {"Alder", "Alder Penwick"},
        {"alder", "Alder Penwick"},
        {"ALDER", "Alder Penwick"},
        {"Alder Anyone", "Alder Penwick"},
        {"alder penwick", "Alder Penwick"},
        {"Wren", "Wren Ashby"},
        {"Wren Other", "Wren Ashby"},
        {"", ""},
        {"   ", ""},
        {"\t", ""},
        {"Nobody", ""},
        {"Penwick", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(world.library().GetFullName(c.given), c.full) << "given \"" << c.given << "\"";
}

TEST(CharacterLibrary, AFullNameFindsItsCharacterWhateverTheCase) {
    StageWorld world;
    const CharacterData* alder = world.library().GetCharacter("ALDER PENWICK");
    ASSERT_NE(alder, nullptr);
    EXPECT_EQ(alder->displayName, "Alder");
    EXPECT_EQ(alder->occupation, "Defence attorney");
    EXPECT_EQ(alder->age, "27");
    EXPECT_TRUE(alder->voiceHigh);
    EXPECT_EQ(alder->colour, (Colour{0.2f, 0.4f, 0.45f, 1}));
    // The second Wren can be reached by its full name only, since GetFullName stops at the first.
    EXPECT_EQ(world.library().GetCharacter("wren other")->displayName, "Not this Wren");
}

// Blank names must leave the log empty, as the later count of one entry starts from there. The two
// requests for "Alder" go through different methods and still share one report.
TEST(CharacterLibrary, AnEmptyOrUnknownNameFindsNothingAndAnUnknownOneIsSaidOnce) {
    StageWorld world;
    LogCapture log;
    EXPECT_EQ(world.library().GetCharacter(""), nullptr);
    EXPECT_EQ(world.library().GetCharacter("  "), nullptr);
    EXPECT_EQ(world.library().GetCharTemplate(""), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << "an empty name is no fault";

    EXPECT_EQ(world.library().GetCharacter("Alder"), nullptr) << "a first name alone is not a name";
    EXPECT_EQ(world.library().GetCharTemplate("Alder"), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("\"Alder\""), std::string::npos);
}

TEST(CharacterLibrary, TwoRequestsForOneCharacterLoadItsTemplateOnce) {
    StageWorld world;
    auto first = world.library().GetCharTemplate("Alder Penwick");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->resourcePath, "Characters/Alder");
    EXPECT_EQ(world.library().GetCharTemplate("alder penwick"), first);
    EXPECT_EQ(world.library().charCache.size(), 1u);
    // The key is the name in lower case, which is what lets both spellings reach the same entry
    // and return the same template.
    EXPECT_EQ(world.library().charCache.count("alder penwick"), 1u);
}

// A failed load is stored as a null entry, so the second request ends at the cache instead of
// loading and reporting again. Checking the count first tells a stored null from a missing key.
// Four requests therefore leave two log entries.
TEST(CharacterLibrary, ATemplateThatDoesNotLoadIsCachedAsNoneAndReportedOnce) {
    StageWorld world;
    LogCapture log;
    // The two fail differently: the first report names the resource path, the second the
    // template's file and the child it refers to.
    for (const char* name : {"Missing Person", "Faulty Portrait"}) {
        EXPECT_EQ(world.library().GetCharTemplate(name), nullptr);
        EXPECT_EQ(world.library().GetCharTemplate(name), nullptr);
        const std::string key = ToLowerText(name);
        ASSERT_EQ(world.library().charCache.count(key), 1u) << name;
        EXPECT_EQ(world.library().charCache.at(key), nullptr);
    }
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Entries()[0].message.find("Missing Person"), std::string::npos);
    EXPECT_NE(log.Entries()[0].message.find("Characters/Nobody"), std::string::npos);
    EXPECT_NE(log.Entries()[1].message.find("Characters/Faulty.json"), std::string::npos);
    EXPECT_NE(log.Entries()[1].message.find("No Such Child"), std::string::npos);
}

// The cache is emptied as soon as the sequence starts, before the frame it holds. The failed entry
// goes with the loaded one, so a name that once gave null is tried afresh after a clear.
TEST(CharacterLibrary, ClearCacheEmptiesTheCacheAndHoldsTheScriptForOneFrame) {
    StageWorld world;
    auto before = world.library().GetCharTemplate("Alder Penwick");
    world.library().GetCharTemplate("Missing Person");
    SequenceHandle clear = world.Start(CharacterLibrary::YarnClearCache());
    EXPECT_TRUE(world.library().charCache.empty());
    EXPECT_EQ(world.FramesUntilDone(clear), 1);
    auto after = world.library().GetCharTemplate("Alder Penwick");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before) << "the template is loaded again";
}

} // namespace
} // namespace corvane::game::stagetest
