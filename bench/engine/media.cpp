// The media costs of a frame and of the mixer, on the 1920x1080 software path:
// - a full-screen look at weight 0.5 (colour and vignette; and the distortion with its wave);
// - playing a 1080p clip at 30 pictures a second: the main thread's share per frame (picking the
//   picture due and drawing it over the frame), with decoding on the decoder's own thread;
// - a demo clip on a virtual clock, decoded into pixels and timed from its packets only;
// - mixing music of two layers with eight sound effects: the share of one core the process
//   spends while it plays (the mixer's thread included), with a silent audio driver.
// The clip is made once with the ffmpeg command in the temporary folder.

#include "engine/audio/AudioEngine.h"
#include "engine/backend/DrawList.h"
#include "engine/backend/DrawRenderer.h"
#include "engine/backend/MixerAudio.h"
#include "engine/effects/LookPass.h"
#include "engine/services/ContentRoot.h"
#include "engine/video/VideoDecoder.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

const std::filesystem::path DEMO = std::filesystem::path(CORVANE_CONTENT_DIR) / "demo";

std::vector<std::uint32_t> Frame1080() {
    std::vector<std::uint32_t> pixels(1920 * 1080);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8 & 0xffffff);
    return pixels;
}

void Look(benchmark::State& state, LookProfile profile) {
    std::vector<std::uint32_t> pixels = Frame1080();
    LookPass pass;
    double t = 0;
    for (auto _ : state) {
        pass.Apply(pixels.data(), 1920, 1080, 1920, {{profile, 0.5f, t}});
        t += 1.0 / 60;
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_FlashbackLookAtHalfWeight1080p(benchmark::State& state) {
    LookProfile p;
    p.saturation = 0.15f;
    p.contrast = 0.9f;
    p.brightness = 1.05f;
    p.tint = {1.0f, 0.86f, 0.62f, 0.85f};
    p.vignette = 0.65f;
    Look(state, p);
}
BENCHMARK(BM_FlashbackLookAtHalfWeight1080p)->Unit(benchmark::kMillisecond);

void BM_DistortionLookAtHalfWeight1080p(benchmark::State& state) {
    LookProfile p;
    p.saturation = 0.6f;
    p.tint = {0.7f, 1.0f, 0.8f, 0.5f};
    p.vignette = 0.45f;
    p.waveAmplitude = 14;
    p.waveLength = 160;
    p.waveSpeed = 9;
    Look(state, p);
}
BENCHMARK(BM_DistortionLookAtHalfWeight1080p)->Unit(benchmark::kMillisecond);

std::string Clip1080() {
    const auto clip = std::filesystem::temp_directory_path() / "corvane-bench-1080p.webm";
    if (!std::filesystem::exists(clip)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=6 "
            "-c:v libvpx -b:v 4M -cpu-used 8 -deadline realtime '" +
            clip.string() + "'";
        if (std::system(command.c_str()) != 0)
            return "";
    }
    return clip.string();
}

// Each iteration is one frame at 30 frames a second of real time; its time is what the main
// thread spends on the clip in that frame.
void BM_Clip1080pMainThreadPerFrame(benchmark::State& state) {
    const std::string clip = Clip1080();
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    DrawRenderer draw(renderer, surface);
    DrawList list;
    auto decoder = std::make_unique<VideoDecoder>(clip, "bench clip", nullptr);
    decoder->GetState(true);
    auto start = Clock::now();
    int frame = 0, late = 0;
    for (auto _ : state) {
        const auto due = start + std::chrono::microseconds(frame * 33333);
        std::this_thread::sleep_until(due);
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        const auto begin = Clock::now();
        auto picture = decoder->FrameAt(t, false);
        list.Clear();
        list.SetCanvas(1920, 1080);
        list.SetOverlay(picture, 1);
        draw.Draw(list);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        if (!picture || picture->time + 0.1 < t)
            ++late;
        if (decoder->EndedBy(t, false)) {
            decoder = std::make_unique<VideoDecoder>(clip, "bench clip", nullptr);
            decoder->GetState(true);
            start = Clock::now();
            frame = 0;
            continue;
        }
        ++frame;
    }
    state.counters["late_pictures"] = late;
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_Clip1080pMainThreadPerFrame)
    ->UseManualTime()
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);

// A demo clip played through on a virtual clock as a headless run plays it, each iteration the
// whole clip from opening to its end: with its pixels (a run that takes screenshots) and timed
// only (a run that draws nothing). The time is the main thread's wait for the decoder.
void DemoClipOnVirtualClock(benchmark::State& state, VideoDecoder::Output output) {
    const std::string clip = (DEMO / "Resources" / "Video" / "Objection.webm").string();
    for (auto _ : state) {
        VideoDecoder decoder(clip, "Objection", nullptr, output);
        if (decoder.GetState(true) != VideoDecoder::State::Ready) {
            state.SkipWithError("the demo clip cannot be opened");
            return;
        }
        int frame = 0;
        while (!decoder.EndedBy(frame / 60.0, true))
            benchmark::DoNotOptimize(decoder.FrameAt(frame++ / 60.0, true));
    }
}

void BM_DemoClipDecodedOnVirtualClock(benchmark::State& state) {
    DemoClipOnVirtualClock(state, VideoDecoder::Output::Pictures);
}
BENCHMARK(BM_DemoClipDecodedOnVirtualClock)->Unit(benchmark::kMillisecond);

void BM_DemoClipTimedOnVirtualClock(benchmark::State& state) {
    DemoClipOnVirtualClock(state, VideoDecoder::Output::Timing);
}
BENCHMARK(BM_DemoClipTimedOnVirtualClock)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Three seconds of the demo's two-layer investigation music with eight looping sound effects
// on a silent audio driver; the counter is the process's CPU time over the wall time.
void BM_MixTwoLayersAndEightSoundEffects(benchmark::State& state) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    MixerAudio mixer(true);
    if (!mixer.Open()) {
        state.SkipWithError("no audio device, not even the silent one");
        return;
    }
    ContentRoot content(DEMO);
    AudioEngine audio(&mixer, content);
    audio.LoadBank("Audio/Music Bank");
    while (!audio.AllBanksLoaded())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EventInstance music = audio.CreateInstance("event:/Investigation");
    music.Start();
    music.SetParameter("Tension", 1);
    const char* sounds[] = {"Gallery",     "Voice Blip", "Button Click", "Evidence",
                            "Screen Wipe", "Title",      "Success",      "Typewriter Key"};
    for (const char* s : sounds)
        mixer.Play((DEMO / "Resources/Sounds" / (std::string(s) + ".wav")).string(), {true, 0.5f});
    double share = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = Clock::now();
        while (Clock::now() - wall0 < std::chrono::seconds(3)) {
            audio.Update(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        share = (ProcessCpuSeconds() - cpu0) /
                std::chrono::duration<double>(Clock::now() - wall0).count();
    }
    state.counters["cpu_share_percent"] = share * 100;
}
BENCHMARK(BM_MixTwoLayersAndEightSoundEffects)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
