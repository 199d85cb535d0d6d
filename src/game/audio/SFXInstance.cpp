/*
 * Applies the stored volume settings to a pooled sound player and tracks whether it is busy.
 * LoadClip starts a clip and, for a one-shot, a timed sequence that clears `playing` again.
 * OnCreate and OnDestroy keep the shared list `all` in step with the living players, and
 * UpdateVolumes walks that list.
 */
#include "game/audio/SFXInstance.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/runtime/Engine.h"
#include "game/GameEvents.h"

#include <algorithm>

namespace corvane::game {

namespace {

// The settings keep their volumes in the preference store under these keys, as floats 0..1.
constexpr const char* MASTER_VOLUME = "Master Vol";
constexpr const char* SFX_VOLUME = "SFX Vol";

} // namespace

void SFXInstance::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("disableAutoDestory", disableAutoDestory);
}

float SFXInstance::SettingsVolume() {
    Engine* engine = Engine::Instance();
    if (!engine)
        return 1.0f;
    const PreferenceStore& prefs = engine->Prefs();
    // Each factor is clamped by itself: stored values of 1.5 and 0.5 give 0.5, not 0.75.
    return std::clamp(prefs.GetFloat(SFX_VOLUME, 1.0f), 0.0f, 1.0f) *
           std::clamp(prefs.GetFloat(MASTER_VOLUME, 1.0f), 0.0f, 1.0f);
}

void SFXInstance::UpdateVolumes() {
    const float volume = SettingsVolume();
    for (SFXInstance* player : all)
        if (AudioSource* source = player->audioSource.Get())
            source->SetVolume(volume);
}

void SFXInstance::LoadClip(const AudioClip& clip, bool looping) {
    audioSource.Reset(GetObject()->GetComponent<AudioSource>());
    AudioSource* source = audioSource.Get();
    if (!source)
        return;
    // A timer left from the previous clip would clear `playing` in the middle of the new one.
    idleTimer_.Stop();
    source->clip = clip;
    source->loop = looping;
    source->volume = SettingsVolume();
    source->Play();
    playing = true;
    GameEvents::Emit("sound", {{"name", clip.name}, {"loop", looping}});
    // A one-shot of 2 seconds is marked idle after 3.
    if (!looping && !disableAutoDestory)
        idleTimer_ = StartSequence(IdleAfter(source->ClipLength() * 1.5));
}

Sequence SFXInstance::IdleAfter(double seconds) {
    co_await WaitSeconds(seconds);
    playing = false;
}

void SFXInstance::OnCreate() {
    audioSource.Reset(GetObject()->GetComponent<AudioSource>());
    all.push_back(this);
}

void SFXInstance::OnDestroy() {
    // The list holds raw pointers, so a player must leave it before it goes.
    std::erase(all, this);
}

CORVANE_COMPONENT(SFXInstance);

} // namespace corvane::game
