/*
 * Loads the demo's locations, characters, GUI and particle parts into a real engine and checks
 * that the names and paths by which they refer to one another lead somewhere. SetUp builds the
 * scene anew for each test from separate templates, adds the Axiom part of the main scene, and
 * keeps the LocationLibrary that most checks start from. From there the tests follow references to
 * their targets: backgrounds to sprites, particle names to the loader's list, maps to templates,
 * occupants to characters and the automated orders to locations. The singletons they use come from
 * the parts that SetUp creates, so a new test needs its part added there first.
 */
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/runtime/Engine.h"
#include "game/dialogue/AutomatedTester.h"
#include "game/effects/ScreenParticleLoader.h"
#include "game/gui/GUILoader.h"
#include "game/gui/MoveToLocationGUI.h"
#include "game/gui/TextButton.h"
#include "game/stage/CharacterLibrary.h"
#include "game/stage/ExaminationButton.h"
#include "game/stage/ExaminationMap.h"
#include "game/stage/LocationDisplay.h"
#include "game/stage/LocationLibrary.h"
#include "game/stage/PaintingDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <unistd.h>

using namespace corvane;
using namespace corvane::game;

namespace {

// The demo's whole main scene, to check that its locations, maps and menus hold together.
class DemoLocationsTest : public ::testing::Test {
protected:
    // No frame is stepped here or in the tests, so they see what loading alone has set up.
    void SetUp() override {
        EngineOptions options;
        options.content = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";
        // The process id keeps test processes that run side by side on separate preferences files.
        options.prefs = std::filesystem::temp_directory_path() /
                        ("corvane-demo-locations-prefs-" + std::to_string(::getpid()) + ".json");
        engine = std::make_unique<Engine>(options);
        // The scene's parts that locations use; the main scene itself also needs the program's
        // own components.
        for (const char* part : {"Scenes/DialogueSystem", "Libraries/Characters",
                                 "Libraries/Locations", "GUI/GUI Root", "Effects/Particle Loader"})
            engine->InstantiateTemplate(part);
        // LocationDisplay gets a plain object of its own here, because the main scene is not
        // instantiated as a whole.
        Object* stage = engine->GetScene().CreateObject("Stage");
        stage->AddComponent<LocationDisplay>();
        for (const auto& child : (*engine->LoadTemplate("Scenes/Main"))["children"])
            if (child.value("name", "") == "Axiom")
                Instantiate(engine->GetScene(), child, "Resources/Scenes/Main.json");
        library = LocationLibrary::instance.Get();
        // A fatal failure in SetUp makes googletest skip the test body, which is why the tests use
        // library without checking it again.
        ASSERT_NE(library, nullptr);
        ASSERT_NE(LocationDisplay::instance.Get(), nullptr);
    }
    // Lists the courtroom once, then the locations of episodes 0 to 4. The pointers lead into the
    // library's own lists, so they hold only while those lists stay unchanged. EpisodeLocations
    // must return a list for all five numbers, as its result is dereferenced directly.
    std::vector<const Location*> AllLocations() const {
        std::vector<const Location*> all{&library->courtroom};
        for (int episode = 0; episode <= 4; ++episode)
            for (const Location& loc : *library->EpisodeLocations(episode))
                all.push_back(&loc);
        return all;
    }

    std::unique_ptr<Engine> engine;
    // Borrowed from the scene that the engine owns, and set by SetUp.
    LocationLibrary* library = nullptr;
};

TEST_F(DemoLocationsTest, EveryBackgroundLoadsAndEveryMapHasSpotsWithTagsAndBothButtons) {
    int maps = 0;
    for (const Location* loc : AllLocations()) {
        EXPECT_TRUE(engine->Content().Exists(ResourceKind::Sprite, loc->backgroundPath))
            << loc->name;
        EXPECT_FALSE(loc->displayName.empty()) << loc->name;
        // Particles are optional, but a name that is given must match an entry of the loader's
        // list exactly.
        if (!loc->particle.empty()) {
            const auto& list = ScreenParticleLoader::instance->particleList;
            EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                                    [&](const ParticleData& p) { return p.name == loc->particle; }))
                << loc->name << ": " << loc->particle;
        }
        // A location without a map is valid. It is skipped here and does not count towards the
        // four maps required at the end.
        if (loc->examinationMap.empty())
            continue;
        Object* instance = engine->InstantiateTemplate(loc->examinationMap);
        auto* map = instance->GetComponentInChildren<ExaminationMap>(true);
        ASSERT_NE(map, nullptr) << loc->name;
        EXPECT_NE(map->backButton.Get(), nullptr) << loc->name;
        EXPECT_NE(map->detectMagicButton.Get(), nullptr) << loc->name;
        auto spots = instance->GetComponentsInChildren<ExaminationButton>(true);
        EXPECT_GE(spots.size(), 3u) << loc->name;
        // The set is made anew for each map, so two maps may use the same tag. Within one map a
        // repeated tag makes insert() report false and fails the check.
        std::set<std::string> tags;
        for (ExaminationButton* spot : spots) {
            EXPECT_TRUE(tags.insert(spot->examineTag).second)
                << loc->name << ": " << spot->examineTag;
            // The bar separates tags inside one option: "Vase|Window" offers two spots. A spot
            // whose own tag held a bar would be taken for two names.
            EXPECT_EQ(spot->examineTag.find('|'), std::string::npos) << spot->examineTag;
        }
        // Each map is taken down before the next is built, so they do not pile up in the scene.
        Object::DestroyImmediate(instance);
        ++maps;
    }
    EXPECT_GE(maps, 4);
}

// Empty occupants are passed over and the others counted, so the test fails both when an occupant
// has no character template and when fewer than four locations have one.
TEST_F(DemoLocationsTest, TheEpisodeHasFourLocationsWithOccupantsAndTheCourtroomItsOwn) {
    int occupied = 0;
    for (const Location& loc : library->caseOneLocations) {
        if (loc.occupant.empty())
            continue;
        ++occupied;
        EXPECT_NE(CharacterLibrary::instance->GetCharTemplate(loc.occupant), nullptr)
            << loc.occupant;
    }
    EXPECT_GE(occupied, 4);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the path begins with this folder. The courtroom is stored apart from the episode lists, yet
    // GetLocation must find it by name.
    EXPECT_EQ(library->GetLocation("Courtroom", 1)->backgroundPath.rfind("Art/Courtroom/", 0), 0u);
}

TEST_F(DemoLocationsTest, TheAutomatedOrdersNameLocationsOfTheirEpisodes) {
    const AutomatedTester* tester = AutomatedTester::instance.Get();
    ASSERT_NE(tester, nullptr);
    ASSERT_GE(tester->episodeTesters.size(), 2u);
    // The position in episodeTesters doubles as the episode number, so a name must be found among
    // the locations of that same episode.
    for (size_t episode = 0; episode < tester->episodeTesters.size(); ++episode)
        for (const std::string& name : tester->episodeTesters[episode].locationOrder)
            EXPECT_NE(library->GetLocation(name, int(episode)), nullptr) << episode << ": " << name;
}

// Loads both elements through the loader by their keys and checks the references their templates
// must fill in. The pointer to each element is asserted before its members are read.
TEST_F(DemoLocationsTest, TheMoveMenuAndThePaintingLoadWithTheirParts) {
    GUILoader* loader = GUILoader::instance.Get();
    ASSERT_NE(loader, nullptr);
    auto* menu = loader->LoadGUIElement<MoveToLocationGUI>(GUILoader::MOVE_LOCATION);
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->buttons.size(), 5u);
    for (auto& button : menu->buttons)
        EXPECT_NE(button->textModule.Get(), nullptr);
    EXPECT_NE(menu->locationHeader.Get(), nullptr);
    EXPECT_NE(menu->locationDisplay.Get(), nullptr);
    EXPECT_NE(menu->moveButton.Get(), nullptr);
    auto* painting = loader->LoadGUIElement<PaintingDisplay>(GUILoader::PAINTING);
    ASSERT_NE(painting, nullptr);
    EXPECT_NE(painting->paintImage.Get(), nullptr);
}

} // namespace
