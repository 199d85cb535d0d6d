/*
 * Plays one clip through the backend's audio output and remembers the sound by a voice number,
 * where 0 means that nothing was started. Play, Stop and SetVolume share that number, and each
 * looks up the output anew, so a missing engine or backend turns them into no-ops.
 */
#include "game/audio/AudioSource.h"

#include "engine/backend/Backend.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/runtime/Engine.h"

#include <algorithm>

namespace corvane::game {

void AudioSource::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("loop", loop);
    f("volume", volume);
}

AudioOutput* AudioSource::Output() {
    Engine* engine = Engine::Instance();
    Backend* backend = engine ? engine->GetBackend() : nullptr;
    return backend ? &backend->Audio() : nullptr;
}

float AudioSource::EffectiveVolume() const {
    const float gain = clip ? clip->volume : 1.0f;
    // The product is clamped, so a volume of 0.5 with a clip gain of 0.8 gives 0.4, while 2.0 with
    // 0.8 gives 1.
    return std::clamp(volume * gain, 0.0f, 1.0f);
}

void AudioSource::Play() {
    // Stopping comes before the checks, so the old sound ends even when there is no clip to follow
    // it.
    Stop();
    AudioOutput* output = Output();
    if (!clip || !output)
        return;
    PlayOptions options;
    options.loop = loop;
    options.volume = EffectiveVolume();
    voice_ = output->Play(clip->file, options);
}

void AudioSource::Stop() {
    if (voice_ == 0)
        return;
    if (AudioOutput* output = Output())
        output->Stop(voice_);
    voice_ = 0;
}

bool AudioSource::IsPlaying() const {
    AudioOutput* output = Output();
    return voice_ != 0 && output && output->IsPlaying(voice_);
}

void AudioSource::SetVolume(float value) {
    volume = value;
    if (voice_ == 0)
        return;
    if (AudioOutput* output = Output())
        output->SetVolume(voice_, EffectiveVolume());
}

double AudioSource::ClipLength() const {
    AudioOutput* output = Output();
    return clip && output ? output->ClipLength(clip->file) : 0.0;
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

CORVANE_COMPONENT(AudioSource);
CORVANE_COMPONENT(AudioListener);

} // namespace corvane::game
