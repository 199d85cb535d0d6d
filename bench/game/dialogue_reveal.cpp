// A line typing out is the most common frame of the game: each frame one more letter turns
// visible, the colours are pushed to the text and the voice blip is counted. Target: one frame
// of a 200-character line revealing under 100 µs.

#include <benchmark/benchmark.h>

#include "engine/core/Scene.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/services/Log.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "script/Compiler.h"

#include <memory>
#include <string>

namespace {

using namespace corvane;
using namespace corvane::game;

struct Storage : Component, script::MemoryVariableStorage {};

struct Box {
    Scene scene;
    DialogueRunner* runner = nullptr;
    DialogueGUI* gui = nullptr;
    script::Project project;
    bool compiled = false;

    Box() {
        Object* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        Object* box = canvas->AdoptChild(std::make_unique<Object>("Box"));
        box->AddComponent<RectTransform>()->SetSizeDelta({1600, 260});
        Text* text = box->AddComponent<Text>();
        auto dialogueObject = std::make_unique<Object>("Dialogue");
        gui = dialogueObject->AddComponent<DialogueGUI>();
        gui->dialogueText = text;
        gui->typeDelay = 1.0f / 60; // one letter a frame
        dialogueObject->AddComponent<Storage>();
        runner = dialogueObject->AddComponent<DialogueRunner>();
        runner->views.push_back(gui);
        scene.Adopt(std::move(dialogueObject));

        // 200 characters in words of varied length, with bold and italic markup.
        std::string line;
        while (line.size() < 200)
            line += line.size() % 3 ? "quietly " : "[b]lantern[/b] ";
        line.resize(200);
        auto result =
            script::Compile({{"bench.yarn", "title: Start\n---\nWren: " + line + "\n===\n"}});
        compiled = result.Succeeded();
        project = result.project;
        runner->SetProject(project);
        Step(3);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            scene.Step(1.0 / 60);
    }
    void Start() {
        runner->StartDialogue("Start");
        Step(3); // set-up and the first layout: the reveal is running from here on
    }
};

void RevealOneLetterOfALongLine(benchmark::State& state) {
    LogCapture quiet;
    Box box;
    box.Start();
    if (!box.compiled || !box.gui->Typing()) {
        state.SkipWithError("the line is not revealing");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        box.scene.Step(1.0 / 60);
        if (++frames == 180) { // the line is complete well before: start it again
            state.PauseTiming();
            box.runner->Stop();
            box.Start();
            frames = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(RevealOneLetterOfALongLine)->Unit(benchmark::kMicrosecond);

} // namespace
