#pragma once
// A world for the story cards: the sound handler with the cards' sounds, the black screen, a
// dialogue box whose autoplay the tests switch, and an input controller read from devices the
// test presses keys on. One frame at a time at the fixed step of 1/60 s.

#include "game/support/FxTestSupport.h"

#include "engine/input/InputDevices.h"
#include "engine/input/KeyCode.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/input/InputController.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::fxtest {

/// The scene, with `extra` (objects, each followed by a comma) added to its children.
inline std::string StoryCardScene(const std::string& extra = "") {
    return R"({"name": "Main", "children": [)" + extra + R"(
  {"name": "SFX", "components": [{"type": "SFXHandler", "soundLibrary": "Libraries/Sounds"}]},
  {"name": "Black Screen", "components": [
      {"type": "RectTransform"}, {"type": "Image", "colour": [0, 0, 0, 0]},
      {"type": "BlackScreenFader", "imageModule": "."}]},
  {"name": "Dialogue", "components": [{"type": "DialogueGUI", "autoPlayDelay": 1.5}]},
  {"name": "Cards", "components": [{"type": "RectTransform"}]}]})";
}

class StoryCardWorld {
public:
    explicit StoryCardWorld(const std::string& extra = "") : world(StoryCardScene(extra)) {}
    FxWorld world;

    void Start(const std::vector<std::string>& sounds) {
        std::string library = R"({"sounds": [)";
        for (size_t i = 0; i < sounds.size(); ++i) {
            world.Clip("Sounds/" + sounds[i] + ".wav", 0.1);
            library += (i ? "," : "") + std::string(R"({"key": ")") + sounds[i] +
                       R"(", "value": "Sounds/)" + sounds[i] + R"("})";
        }
        world.Resource("Libraries/Sounds.json", library + "]}");
        world.Start();
        auto controller = std::make_unique<Tallowmere::RebindableKeys::InputController>();
        controller->inputSets = {Tallowmere::RebindableKeys::InputController::DefaultInputSet()};
        world.scene().CreateObject("Input")->Attach(std::move(controller));
        InputDevices::SetCurrent(&devices);
        Step();
    }
    ~StoryCardWorld() {
        if (InputDevices::Current() == &devices)
            InputDevices::SetCurrent(nullptr);
    }

    /// One frame; `progress` presses the "Progress" key (space) in it.
    void Step(bool progress = false) {
        devices.BeginFrame();
        if (progress) {
            devices.SetKey(Key::Space, true);
            devices.SetKey(Key::Space, false);
        }
        world.Step();
    }
    void SetAutoPlay(bool on) { game::DialogueGUI::instance->SetAutoPlaying(on); }

    /// The names of the sounds played so far, in order.
    std::vector<std::string> Heard() {
        std::vector<std::string> names;
        for (const PlayedClip& p : world.audio().Played())
            names.push_back(std::filesystem::path(p.path).stem().string());
        return names;
    }

    InputDevices devices;
};

} // namespace corvane::fxtest
