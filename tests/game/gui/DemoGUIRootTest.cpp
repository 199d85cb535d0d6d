/*
 * Runs the demo's real content through the GUI loader and checks that the registry in its root
 * template agrees with the names in the code. The fixture builds an engine on the demo folder,
 * instantiates the root and picks up the loader that appears with it. The tests then read the
 * loader's records, or open elements through it, to check names, stacking, what exists at the
 * start and what a failed load reports.
 */
#include "game/support/GUILoaderTestSupport.h"

#include "engine/gui/Button.h"
#include "engine/services/ContentError.h"
#include "engine/services/ResourcePath.h"
#include "game/gui/ViewableGUI.h"

#include <algorithm>
#include <map>

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class DemoGUIRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine =
            std::make_unique<Engine>(ContentOptions(std::string(CORVANE_CONTENT_DIR) + "/demo"));
        engine->InstantiateTemplate("GUI/GUI Root");
        loader = GUILoader::instance.Get();
        ASSERT_NE(loader, nullptr);
        // A record's index is its depth: an element with a higher index is stacked over one with a
        // lower index. The tests compare these numbers without opening anything.
        for (size_t i = 0; i < loader->guiElements.size(); ++i)
            place[loader->guiElements[i].name] = static_cast<int>(i);
    }

    std::unique_ptr<Engine> engine;
    GUILoader* loader = nullptr;
    std::map<std::string, int> place;
};

TEST_F(DemoGUIRootTest, EveryElementNameHasExactlyOneRecord) {
    // Equal sizes rule out records whose name the code does not know. The count in the loop rules
    // out a missing or doubled one.
    EXPECT_EQ(loader->guiElements.size(), GUILoader::ElementNames().size());
    for (const std::string& name : GUILoader::ElementNames())
        EXPECT_EQ(std::count_if(loader->guiElements.begin(), loader->guiElements.end(),
                                [&](const LoadableGUI& r) { return r.name == name; }),
                  1)
            << name;
}

TEST_F(DemoGUIRootTest, ElementsOpenedFromAnotherAreStackedOverIt) {
    const std::pair<const char*, const char*> overs[] = {
        {"Confirmation", "Save Load"},
        {"Confirmation", "Title Screen"},
        {"Confirmation", "Episodes"},
        {"Viewable", "Items"},
        {"Screen Wipe", "Char Intro"},
        {"Items", "Present Prompt"},
        {"Title Screen", "Toolbar"},
        {"Settings", "Title Screen"},
        {"Save Load", "Title Screen"},
        {"Credits", "Title Screen"},
        // The menus of a place cover the gauges at its top, not the other way round.
        {"Move", "Psychological Profile"},
        {"Items", "Psychological Profile"},
        {"Talk Options", "Insight"},
        {"Move", "Argument HP"},
        // The act break's card lies under its question and under the save screen.
        {"Confirmation", "Act Break"},
        {"Save Load", "Act Break"},
    };
    // at() throws for a name without a record, so a dropped element fails the test, where
    // operator[] would quietly compare it as 0.
    for (auto [above, below] : overs)
        EXPECT_GT(place.at(above), place.at(below)) << above << " over " << below;
}

TEST_F(DemoGUIRootTest, OnlyTheToolbarAndTheTitleScreenExistFromTheStart) {
    for (const std::string& name : GUILoader::ElementNames()) {
        bool startUp = name == GUILoader::TOOLBAR || name == GUILoader::TITLE_SCREEN;
        EXPECT_EQ(loader->GetGUIElement(name) != nullptr, startUp) << name;
    }
    // The title screen has to be the later sibling, since that is what puts it over the toolbar.
    EXPECT_LT(loader->GetGUIElement("Toolbar")->SiblingIndex(),
              loader->GetGUIElement("Title Screen")->SiblingIndex());
}

TEST_F(DemoGUIRootTest, TheViewableOpensOverTheTitleAndClosesFromItsControl) {
    auto* viewable = loader->LoadGUIElement<ViewableGUI>("Viewable");
    ASSERT_NE(viewable, nullptr);
    ASSERT_TRUE(viewable->imageModule);
    ASSERT_TRUE(viewable->closeButton);
    viewable->closeButton->Press();
    // One frame is run so that the close can finish before the element is looked up.
    engine->Step(1.0 / 60);
    EXPECT_EQ(loader->GetGUIElement("Viewable"), nullptr);
}

TEST_F(DemoGUIRootTest, AnElementWithoutATemplateYetSaysWhichNameAndFile) {
    const ContentRoot& root = engine->Content();
    for (const LoadableGUI& record : loader->guiElements) {
        std::string resource = ParseResourcePath(record.templatePath);
        // Elements that have their template are passed over, so the checks below apply just to
        // names still waiting for one.
        if (root.Exists(ResourceKind::Template, resource))
            continue;
        SCOPED_TRACE(record.name);
        EXPECT_EQ(resource, "GUI/" + record.name) << "templates live under GUI/";
        if (record.name == GUILoader::TOOLBAR || record.name == GUILoader::TITLE_SCREEN)
            continue; // never loaded by name
        try {
            // A load that returns is recorded as a failure. An exception of another type passes
            // the catch and fails the test as well.
            loader->LoadGUIElement(record.name);
            ADD_FAILURE() << "no error";
        } catch (const ContentError& e) {
            std::string what = e.what();
            // The name is searched for with its quotes, so the file path, which ends in the same
            // name, cannot satisfy this check.
            EXPECT_NE(what.find("\"" + record.name + "\""), std::string::npos) << what;
            EXPECT_NE(what.find("Resources/" + resource), std::string::npos) << what;
        }
    }
}

} // namespace
