// Reasoning scenes. Opening a deduction of five fields with twenty choices each (the field
// commands, the screen built from its template, the options filling the fields, and its first
// frame): under 2 ms. A frame of the demo's scene with the battle map up and ten blinking
// tokens on it: under 30 µs of game logic (compared with the same scene without the map).

#include <benchmark/benchmark.h>

#include "DemoAtTitle.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/ResourceCache.h"
#include "game/frontend/TitleScreen.h"
#include "game/gui/GUILoader.h"
#include "game/trial/BattleMapDisplay.h"
#include "game/trial/BattleMapToken.h"
#include "game/trial/DeductionField.h"
#include "game/trial/DeductionGUI.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace corvane;
using namespace corvane::game;

constexpr int FIELDS = 5;
constexpr int CHOICES = 20;
constexpr int TOKENS = 10;

// Builds one field's choices as a comma-separated list with no leading or trailing comma:
// Choices(1) gives "choice 1.0,choice 1.1" and so on up to "choice 1.19".
std::string Choices(int field) {
    std::string text;
    for (int c = 0; c < CHOICES; ++c)
        text += (c ? "," : "") + std::string("choice ") + std::to_string(field) + "." +
                std::to_string(c);
    return text;
}

void BM_DeductionOpensWithFiveFieldsOfTwentyChoices(benchmark::State& state) {
    bench::DemoAtTitle scene("reasoning");
    // The demo's screen has four fields; a fifth is made as the template's fourth is.
    auto [doc, file] = scene.engine->Resources().LoadTemplateNamed("GUI/Deduction");
    // A copy is widened, so the document handed out by the resource cache keeps its four fields.
    nlohmann::json wide = *doc;
    nlohmann::json& children = wide["children"];
    nlohmann::json fifth;
    for (const nlohmann::json& child : children)
        if (child.value("name", "") == "Field 3")
            fifth = child;
    // The copied child needs its own name, because the component's deductionFields list below
    // refers to fields by name; both places must say "Field 4".
    fifth["name"] = "Field 4";
    children.push_back(fifth);
    for (nlohmann::json& component : wide["components"])
        if (component.value("type", "") == "DeductionGUI")
            component["deductionFields"].push_back("Field 4");
    Object* container = scene.loader->Container();
    std::vector<script::Option> options(2);
    // Written with entries that Choices generates: number 7 of field 0 and number 3 of field 1.
    options[0].line.text = "choice 0.7 choice 1.3";
    options[1].line.text = "Wrong";
    int shown = 0;
    for (auto _ : state) {
        GUILoader::YarnClearDeductionFields();
        for (int f = 0; f < FIELDS; ++f)
            GUILoader::YarnSetDeductionFields(f, Choices(f));
        Object* made = Instantiate(scene.engine->GetScene(), wide, file, container,
                                   scene.engine->TemplateIncludes());
        // Held as a Ref rather than a raw pointer, so the test after the frame can tell whether
        // the screen was destroyed during it.
        Ref<DeductionGUI> view(made->GetComponent<DeductionGUI>());
        view->ResolveOptions(options, [](int) {});
        scene.Step();
        state.PauseTiming();
        // Reset on every pass, so the counter reports the last screen alone: 5 when each field is
        // active and holds all 20 choices.
        shown = 0;
        if (!view) {
            state.SkipWithError("the deduction went away in its first frame");
            return;
        }
        for (const Ref<DeductionField>& field : view->deductionFields)
            shown += field->GetObject()->ActiveSelf() && field->deductionOptions.size() == CHOICES;
        // Destroyed with the clock stopped: the teardown is not part of opening, and the next pass
        // must not find the old screen still in the container.
        Object::DestroyImmediate(made);
        state.ResumeTiming();
    }
    state.counters["fields"] = shown;
}
BENCHMARK(BM_DeductionOpensWithFiveFieldsOfTwentyChoices)->Unit(benchmark::kMicrosecond);

// Shared body of the two frame benchmarks, so that their difference is what the map and its tokens
// add.
void BM_SceneFrame(benchmark::State& state, bool withMap) {
    bench::DemoAtTitle scene("reasoning");
    Ref<BattleMapDisplay> map;
    if (withMap) {
        map = scene.loader->LoadGUIElement<BattleMapDisplay>(GUILoader::BATTLE_MAP);
        map->LoadBattleMap(AssetPath{"Art/Battle Map/Mansion Grounds"}, 16, 9);
        const char* types[] = {"killer", "victim", "witness"};
        // Columns run from 3 to 12 and rows go 0, 5, 1, 6, 2, 7, 3, 8, 4, 0, so no two tokens
        // share a cell of the 16 by 9 grid.
        for (int t = 0; t < TOKENS; ++t)
            map->LoadToken(types[t % 3], true, t + 3, (t * 5) % 9);
        // The map's first frame is run here to keep its set-up out of the measured ones.
        scene.Step();
    }
    int frames = 0;
    for (auto _ : state) {
        scene.Step();
        ++frames;
    }
    // Had the map gone during the loop, the time would partly be that of a bare scene, so the run
    // is rejected instead of reported.
    if (withMap && !map) {
        state.SkipWithError("the battle map went away during the measured frames");
        return;
    }
    state.counters["frames"] = frames;
    state.counters["tokens"] =
        map ? double(map->GetObject()->GetComponentsInChildren<BattleMapToken>().size()) : 0;
}
void BM_SceneFrameWithoutMap(benchmark::State& state) {
    BM_SceneFrame(state, false);
}
void BM_SceneFrameWithBattleMapAndTenBlinkingTokens(benchmark::State& state) {
    BM_SceneFrame(state, true);
}
BENCHMARK(BM_SceneFrameWithoutMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrameWithBattleMapAndTenBlinkingTokens)->Unit(benchmark::kMicrosecond);

} // namespace
