// The button tester: a click of a control it listens to writes its message and the control's
// name to the debug log; controls it was not given stay quiet.

#include "game/dialogue/ButtonTester.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/gui/Button.h"
#include "engine/services/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::game;

namespace {

// A menu of three buttons: a tester on the menu listens to the first two; a tester on the third
// button, given none, listens to its own.
const char* kMenu = R"({
  "name": "Menu",
  "components": [
    {"type": "RectTransform"},
    {"type": "ButtonTester", "message": "Menu button", "buttons": ["Play", "Quit"]}
  ],
  "children": [
    {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Button"}]},
    {"name": "Quit", "components": [{"type": "RectTransform"}, {"type": "Button"}]},
    {"name": "Credits", "components": [{"type": "RectTransform"}, {"type": "Button"},
                                       {"type": "ButtonTester", "message": "Own button"}]},
    {"name": "Untested", "components": [{"type": "RectTransform"}, {"type": "Button"}]}
  ]
})";

TEST(ButtonTester, AClickOfAControlItListensToWritesItsMessageAndName) {
    Scene scene;
    Object* menu = Instantiate(scene, nlohmann::json::parse(kMenu), "Menu.json");
    scene.Step(1.0 / 60);
    struct Case {
        const char* button;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"Play", {"Menu button: Play"}},
        {"Quit", {"Menu button: Quit"}},
        {"Credits", {"Own button: Credits"}},
        {"Untested", {}},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        menu->Find(c.button)->GetComponent<Button>()->Press();
        std::vector<std::string> logged;
        for (const LogCapture::Entry& entry : capture.Entries())
            logged.push_back(entry.message);
        EXPECT_EQ(logged, c.logged) << c.button;
    }
}

} // namespace
