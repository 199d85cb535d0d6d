/*
 * Drives a single music instance, with musicPlaying, fadeRoutine and eventInstance as the shared
 * state. PlayMusic clears away a running fade and the old instance before it starts a new one;
 * StopMusic either ends the instance at once or leaves that to the FadeOutMusic sequence. Script
 * commands reach the handler through the static instance, and the bus is fetched by a sequence
 * begun in OnStart.
 */
#include "game/audio/MusicHandler.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"
#include "game/dialogue/ScriptBindings.h"
#include "game/state/GameStateHandler.h"

#include <algorithm>

namespace corvane::game {

namespace {

// The record may already be gone while the scene is taken down.
GameState* LiveState() {
    GameStateHandler* handler = GameStateHandler::instance.Get();
    return handler ? &handler->gameState : nullptr;
}

} // namespace

void MusicTrack::Fields(FieldVisitor& f) {
    f("name", name);
    f("musicEvent", musicEvent);
}

void MusicHandler::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("fadeOutSpeed", fadeOutSpeed);
    f("musicList", musicList);
}

AudioEngine* MusicHandler::Audio() {
    Engine* engine = Engine::Instance();
    return engine ? &engine->Audio() : nullptr;
}

void MusicHandler::OnCreate() {
    instance = this;
}

void MusicHandler::OnStart() {
    StartSequence(BusInitialisation());
}

void MusicHandler::OnDestroy() {
    // A stop without fade is used because FadeOutMusic would need further frames of this handler.
    if (musicPlaying)
        StopMusic(false);
}

// Without an engine the wait is skipped and busLoaded still becomes true, so sequences in
// WaitForBus go on instead of waiting forever; masterBus then keeps its default value.
Sequence MusicHandler::BusInitialisation() {
    AudioEngine* audio = Audio();
    while (audio && !audio->AllBanksLoaded())
        co_await WaitFrame();
    busLoaded = true;
    if (audio)
        masterBus = audio->GetBus(AudioEngine::MASTER_BUS);
}

std::optional<std::string> MusicHandler::GetMusic(const std::string& music_name) const {
    for (const MusicTrack& track : musicList)
        if (track.name == music_name)
            return track.musicEvent;
    return std::nullopt;
}

void MusicHandler::PlayMusic(const std::string& music_name, bool force_play) {
    GameState* state = LiveState();
    // The test is against the recorded name, not against what sounds. A state that already names
    // the track therefore needs force_play to start it, while a track that is fading out can be
    // started again without it, since StopMusic cleared the name.
    if (state && state->currentMusic == music_name && !force_play)
        return;
    // FadeOutMusic works on the eventInstance member, so a fade left running would turn down and
    // then stop the new track.
    if (fadeRoutine.IsRunning())
        fadeRoutine.Stop();
    fadeRoutine = {};
    // A fade cut short above leaves musicPlaying true, so its instance is stopped and released
    // here before the handle is overwritten. This also clears currentMusic, which stays empty if
    // the new name is not in the list.
    if (musicPlaying)
        StopMusic(false);
    const std::optional<std::string> event = GetMusic(music_name);
    if (!event)
        return;
    musicPlaying = true;
    AudioEngine* audio = Audio();
    eventInstance = audio ? audio->CreateInstance(*event) : EventInstance();
    eventInstance.Start();
    playingName_ = music_name;
    if (state)
        state->currentMusic = music_name;
    GameEvents::Emit("music", {{"name", music_name}, {"action", "play"}});
}

void MusicHandler::StopMusic(bool fade) {
    if (GameState* state = LiveState())
        state->currentMusic = "";
    if (musicPlaying)
        GameEvents::Emit("music", {{"name", playingName_}, {"action", fade ? "fade" : "stop"}});
    if (fade) {
        // musicPlaying stays true during the fade and is cleared by FadeOutMusic once the instance
        // is released.
        fadeRoutine = StartSequence(FadeOutMusic());
        return;
    }
    eventInstance.Stop(StopMode::AllowFadeOut);
    eventInstance.Release();
    musicPlaying = false;
}

Sequence MusicHandler::FadeOutMusic() {
    float v = 1;
    while (v > 0) {
        const Scene* scene = GetScene();
        const float step = fadeOutSpeed * (scene ? scene->DeltaTime() : 0.0f);
        // A fade of 1 / fadeOutSpeed seconds must not take a frame more for rounding.
        v = v - step <= 1e-6f ? 0.0f : v - step;
        eventInstance.SetVolume(v);
        co_await WaitFrame();
    }
    eventInstance.Stop(StopMode::Immediate);
    eventInstance.Release();
    fadeRoutine = {};
    musicPlaying = false;
    co_await WaitFrame();
}

Sequence MusicHandler::WaitForBus() {
    // The handler is looked up again on each frame, because it may be destroyed while this
    // sequence waits; an empty instance ends the loop.
    while (MusicHandler* handler = instance.Get()) {
        if (handler->busLoaded)
            co_return;
        co_await WaitFrame();
    }
}

void MusicHandler::SetMusicVolume(float vol) {
    // The bus is fetched on every call, so a volume can be set before BusInitialisation has filled
    // masterBus.
    if (AudioEngine* audio = Audio())
        masterBus = audio->GetBus(AudioEngine::MASTER_BUS);
    masterBus.SetVolume(vol);
}

void MusicHandler::YarnPlayMusic(std::string music_name) {
    if (MusicHandler* handler = instance.Get())
        handler->PlayMusic(music_name, false);
}

void MusicHandler::YarnStopMusic(bool fade) {
    if (MusicHandler* handler = instance.Get())
        handler->StopMusic(fade);
}

void MusicHandler::SetOsmerParam(std::string param, int value) {
    MusicHandler* handler = instance.Get();
    if (!handler)
        return;
    // A released instance ignores the call, as the engine's handles do.
    if (handler->eventInstance.SetParameter(param, static_cast<float>(value)))
        GameEvents::Emit("music", {{"name", handler->playingName_},
                                   {"action", "param"},
                                   {"param", param},
                                   {"value", value}});
}

void MusicHandler::OsmerStop() {
    MusicHandler* handler = instance.Get();
    if (!handler || !handler->eventInstance.Valid())
        return;
    GameEvents::Emit("music", {{"name", handler->playingName_}, {"action", "stop"}});
    // The instance is not released here. Since musicPlaying is left as it was, a later PlayMusic
    // that starts another track, or a StopMusic, still releases it.
    handler->eventInstance.Stop(StopMode::AllowFadeOut);
}

CORVANE_COMPONENT(MusicHandler);

CORVANE_SCRIPT_COMMAND("PlayMusic", MusicHandler::YarnPlayMusic);
CORVANE_SCRIPT_COMMAND("StopMusic", MusicHandler::YarnStopMusic);
CORVANE_SCRIPT_COMMAND("SetOsmerParam", MusicHandler::SetOsmerParam);
CORVANE_SCRIPT_COMMAND("StopMusicOsmer", MusicHandler::OsmerStop);

} // namespace corvane::game
