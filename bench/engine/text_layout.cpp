// Text layout costs that a dialogue box pays: sizing its font on the sample sentence, and
// recolouring one letter per reveal step.
#include "engine/text/TextLayout.h"

#include <benchmark/benchmark.h>

namespace {

using namespace corvane;

const char* const LOREM =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
    "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation "
    "ullamco laboris nisi.";

// A dialogue box on a 1920 x 1080 screen: wide, about a fifth of the height, with margins.
constexpr float BOX_WIDTH = 1500;
constexpr float BOX_HEIGHT = 190;

TextSettings AutoSized() {
    TextSettings settings;
    settings.autoSize = true;
    settings.minFontSize = 10;
    settings.maxFontSize = 72;
    return settings;
}

void LayOutLoremWithAutomaticSizing(benchmark::State& state) {
    TextLayouter layouter;
    TextLayout layout;
    const TextSettings settings = AutoSized();
    layouter.LayOut(LOREM, settings, BOX_WIDTH, BOX_HEIGHT, layout);
    for (auto _ : state) {
        layouter.LayOut(LOREM, settings, BOX_WIDTH, BOX_HEIGHT, layout);
        benchmark::DoNotOptimize(layout.quads.data());
    }
    state.counters["fontSize"] = layout.fontSize;
    state.counters["lines"] = static_cast<double>(layout.lines.size());
}
BENCHMARK(LayOutLoremWithAutomaticSizing)->Unit(benchmark::kMicrosecond);

void LayOutTaggedLoremAtOneSize(benchmark::State& state) {
    TextLayouter layouter;
    TextLayout layout;
    TextSettings settings;
    settings.fontSize = 36;
    const std::string text =
        std::string("<color=#0000><i>Lorem</i> <b>ipsum</b> ") + LOREM + "</color>";
    for (auto _ : state) {
        layouter.LayOut(text, settings, BOX_WIDTH, BOX_HEIGHT, layout);
        benchmark::DoNotOptimize(layout.quads.data());
    }
}
BENCHMARK(LayOutTaggedLoremAtOneSize)->Unit(benchmark::kMicrosecond);

void ChangeOneLetterColourAndPush(benchmark::State& state) {
    TextLayouter layouter;
    TextLayout layout;
    layouter.LayOut(LOREM, AutoSized(), BOX_WIDTH, BOX_HEIGHT, layout);
    const int count = layout.CharacterCount();
    int index = 0;
    float alpha = 0;
    for (auto _ : state) {
        alpha = alpha > 0.5f ? 0.0f : 1.0f;
        layout.SetCharacterColour(index, QuantizeColour8(Colour{1, 1, 1, alpha}));
        layout.PushColours();
        benchmark::DoNotOptimize(layout.ColourGeneration());
        if (++index == count)
            index = 0;
    }
}
BENCHMARK(ChangeOneLetterColourAndPush)->Unit(benchmark::kNanosecond);

// The first layout in a fresh cache: fontconfig lookups and font files opened per size tried.
void LayOutLoremWithAColdCache(benchmark::State& state) {
    const TextSettings settings = AutoSized();
    for (auto _ : state) {
        FontCache fonts;
        TextLayouter layouter(fonts);
        TextLayout layout;
        layouter.LayOut(LOREM, settings, BOX_WIDTH, BOX_HEIGHT, layout);
        benchmark::DoNotOptimize(layout.quads.data());
    }
}
BENCHMARK(LayOutLoremWithAColdCache)->Unit(benchmark::kMillisecond);

} // namespace
