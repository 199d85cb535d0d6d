// Layout and hit testing of a 500-element GUI: ten columns (vertical layout groups) of rows
// (horizontal layout groups) holding buttons with images, inside a canvas that scales to the
// screen. One frame of work is a layout rebuild of everything plus one pointer frame (hit test
// and event delivery); the steady frame is the pointer alone, and recording draws the tree.

#include "engine/backend/DrawList.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/GuiRenderer.h"
#include "engine/gui/Image.h"
#include "engine/gui/LayoutGroup.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace corvane;

namespace {

Object* Add(Object* parent, const std::string& name) {
    Object* o = parent->AdoptChild(std::make_unique<Object>(name));
    o->AddComponent<RectTransform>();
    return o;
}

struct Gui {
    Scene scene;
    Object* root = nullptr;
    Canvas* canvas = nullptr;
    int elements = 0;

    Gui() {
        Canvas::SetScreenSize({1920, 1080});
        root = scene.CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        for (int c = 0; c < 10; ++c) {
            Object* column = Add(root, "Column" + std::to_string(c));
            auto* rect = RectOf(column);
            rect->SetAnchors({c / 10.0f, 0}, {(c + 1) / 10.0f, 1});
            rect->SetSizeDelta({-8, -8});
            column->AddComponent<Image>();
            auto* v = column->AddComponent<VerticalLayoutGroup>();
            v->SetSpacing(2);
            v->SetPadding({4, 4, 4, 4});
            v->SetChildControl(true, true);
            ++elements;
            for (int r = 0; r < 13; ++r) {
                Object* row = Add(column, "Row" + std::to_string(r));
                auto* h = row->AddComponent<HorizontalLayoutGroup>();
                h->SetSpacing(3);
                h->SetChildControl(true, true);
                ++elements;
                for (int b = 0; b < 3; ++b) {
                    Object* button = Add(row, "Button" + std::to_string(b));
                    button->AddComponent<Image>();
                    button->AddComponent<Button>()->onClick.AddListener([] {});
                    auto* e = button->AddComponent<LayoutElement>();
                    e->preferredWidth = 40;
                    e->preferredHeight = 30;
                    ++elements;
                }
            }
        }
        scene.Step(1.0 / 60);
    }
};

void PointerFrame(Gui& gui, int i) {
    PointerInput input;
    input.position = {float((i * 37) % 1920), float((i * 53) % 1080)};
    input.pressed = i % 8 == 0;
    input.released = i % 8 == 1;
    gui.canvas->ProcessPointer(input);
}

void BM_GuiLayoutAndHitTest(benchmark::State& state) {
    Gui gui;
    int i = 0;
    bool tall = false;
    for (auto _ : state) {
        // A screen change makes the whole canvas lay out again.
        tall = !tall;
        Canvas::SetScreenSize(tall ? Vec2{1920, 1200} : Vec2{1920, 1080});
        gui.canvas->FlushLayout();
        PointerFrame(gui, i++);
    }
    state.counters["elements"] = gui.elements;
}
BENCHMARK(BM_GuiLayoutAndHitTest)->Unit(benchmark::kMicrosecond);

void BM_GuiOneGroupChangedAndHitTest(benchmark::State& state) {
    // The common case: one group's spacing animates (a toolbar opening), the rest stands.
    Gui gui;
    auto* group = gui.root->Child(3)->GetComponent<VerticalLayoutGroup>();
    int i = 0;
    for (auto _ : state) {
        group->SetSpacing(float(i % 7));
        gui.canvas->FlushLayout();
        PointerFrame(gui, i++);
    }
    state.counters["elements"] = gui.elements;
}
BENCHMARK(BM_GuiOneGroupChangedAndHitTest)->Unit(benchmark::kMicrosecond);

void BM_GuiSteadyPointerFrame(benchmark::State& state) {
    Gui gui;
    int i = 0;
    for (auto _ : state)
        PointerFrame(gui, i++);
    state.counters["elements"] = gui.elements;
}
BENCHMARK(BM_GuiSteadyPointerFrame)->Unit(benchmark::kMicrosecond);

void BM_GuiRecordDrawList(benchmark::State& state) {
    Gui gui;
    GuiRenderer renderer;
    DrawList list;
    for (auto _ : state) {
        list.Clear();
        renderer.CollectAll(list);
        benchmark::DoNotOptimize(list.Commands().data());
    }
    state.counters["elements"] = gui.elements;
}
BENCHMARK(BM_GuiRecordDrawList)->Unit(benchmark::kMicrosecond);

} // namespace
