/*
 * Plays authored music events from JSON banks through buses, parameters and fades. LoadBank has a
 * worker read and check a bank, AllBanksLoaded moves finished banks into the engine's maps, and
 * CreateInstance then makes instances that handles reach by id. Once a frame, Update turns each
 * playing instance's state into target gains and submits them to the mixer, which the output's
 * thread pulls and which ramps its voices towards those gains. The mixer's mutex guards the voices
 * the two threads share; events are immutable and held by shared pointer, so a voice keeps its
 * sound alive by itself.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/services/JsonFile.h"

#include "engine/backend/AudioOutput.h"
#include "engine/core/Fields.h"
#include "engine/core/Template.h"
#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace corvane {

// ---------------------------------------------------------------------------------------------
// Authored data

void EventDescription::Parameter::Fields(FieldVisitor& f) {
    f("name", name);
    f("min", min);
    f("max", max);
    f("initial", initial);
    f("seekSpeed", seekSpeed);
}

void EventDescription::Layer::Fields(FieldVisitor& f) {
    f("name", name);
    f("clip", clip);
    f("volume", volume);
    f("parameter", parameter);
    f("curve", curve);
}

void EventDescription::Fields(FieldVisitor& f) {
    f("path", path);
    f("bus", bus);
    f("intro", intro);
    f("fadeOut", fadeOut);
    f("parameters", parameters);
    f("layers", layers);
}

// Finds the parameter by name, then maps its value to a factor on the layer's volume. A name that
// is not found, or a list of values that is too short, gives the plain volume. With volume 0.8,
// curve (0,0) to (1,1) and value 0.5, t is 0.5 and the gain 0.4.
float EventDescription::LayerGain(size_t layer, const std::vector<float>& values) const {
    const Layer& l = layers[layer];
    if (l.parameter.empty())
        return l.volume;
    size_t p = 0;
    while (p < parameters.size() && parameters[p].name != l.parameter)
        ++p;
    if (p == parameters.size() || p >= values.size())
        return l.volume;
    const float x = values[p];
    if (l.curve.empty()) {
        // Without a curve the gain follows the parameter's place in its range: with min 0 and max
        // 10, a value of 2.5 gives a quarter of the volume. A range of zero width has no place to
        // measure, so it gives the full volume rather than dividing by zero.
        const float span = parameters[p].max - parameters[p].min;
        const float t = span > 0 ? (x - parameters[p].min) / span : 1.0f;
        return l.volume * std::clamp(t, 0.0f, 1.0f);
    }
    if (x <= l.curve.front().x)
        return l.volume * l.curve.front().y;
    // Relies on the points being in ascending order, which the bank loader checks. The first
    // segment whose right end is not below x is the one holding x. Two points at the same x make a
    // jump: exactly at that x the earlier point counts, just above it the later one.
    for (size_t i = 1; i < l.curve.size(); ++i) {
        const Vec2 a = l.curve[i - 1], b = l.curve[i];
        if (x <= b.x) {
            const float t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 1.0f;
            return l.volume * (a.y + (b.y - a.y) * t);
        }
    }
    return l.volume * l.curve.back().y;
}

namespace {

// The bank as it stands in the file, before any check. The loader copies valid buses and moves
// accepted events out of it.
struct BankFileData {
    std::vector<std::string> buses;
    std::vector<EventDescription> events;
    void Fields(FieldVisitor& f) {
        f("buses", buses);
        f("events", events);
    }
};

bool IsBusPath(const std::string& path) {
    return path.rfind(AudioEngine::MASTER_BUS, 0) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Loaded data

struct AudioEngine::Clip {
    std::shared_ptr<const PcmBuffer> pcm; // null when only the length is known
    // Taken from the decoded samples or, when nothing is decoded, from the length probe. Describe
    // compares an instance's elapsed time with the intro's value, so the intro's end is known
    // without samples.
    double seconds = 0;
    size_t Frames(int rate) const {
        return pcm ? pcm->Frames() : size_t(std::llround(seconds * rate));
    }
};

// Immutable once loaded, and shared by the engine's map, instances and mixer voices. `layers` runs
// parallel to `description.layers`, so one index serves for both the sound and its gain.
struct AudioEngine::Event {
    EventDescription description;
    std::optional<Clip> intro;
    std::vector<Clip> layers;
};

struct AudioEngine::LoadedBank {
    std::vector<std::string> errors;
    std::vector<std::string> buses;
    std::vector<std::shared_ptr<const Event>> events;
};

struct AudioEngine::Instance {
    std::uint32_t id = 0;
    std::uint32_t generation = 0; // counts starts, so the mixer knows a restart
    std::shared_ptr<const Event> event;
    bool playing = false;
    bool stopping = false;
    bool released = false;
    float volume = 1;
    float fade = 1;
    double elapsed = 0;
    // Both run parallel to the event's parameters: `values` is what the layers hear now, `targets`
    // where Update is moving each one.
    std::vector<float> values, targets;
};

// ---------------------------------------------------------------------------------------------
// The mixer: what the output's thread pulls

class AudioEngine::Mixer : public AudioStream {
public:
    // The finished gains for one playing instance: bus, instance volume, fade and layer gain are
    // already multiplied in, so the mixer needs nothing from the engine's own state.
    struct Target {
        std::uint32_t id = 0, generation = 0;
        std::shared_ptr<const Event> event;
        float introGain = 0;
        std::vector<float> layerGains;
    };

    /// Replaces what should sound; voices no longer named fade out within one buffer.
    void Submit(const std::vector<Target>& targets) {
        std::lock_guard lock(mutex_);
        // Every voice is marked as ending first, and each one matched by a target is unmarked
        // below. What stays marked is ramped to silence by the next MixInto and then dropped. A
        // restart has a new generation, so the old voice fades out while a new one begins at frame
        // 0.
        for (Voice& v : voices_)
            v.ending = true;
        for (const Target& t : targets) {
            auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
                return v.id == t.id && v.generation == t.generation && v.event == t.event;
            });
            if (it == voices_.end()) {
                Voice v;
                v.id = t.id;
                v.generation = t.generation;
                v.event = t.event;
                v.introNow = t.introGain; // a voice starts at its level; no fade-in
                v.layerNow = t.layerGains;
                voices_.push_back(std::move(v));
                it = voices_.end() - 1;
            }
            it->ending = false;
            it->introTarget = t.introGain;
            it->layerTarget = t.layerGains;
            it->layerNow.resize(t.layerGains.size(), 0.0f);
        }
    }

    void MixInto(float* out, int frames) override {
        std::lock_guard lock(mutex_);
        for (Voice& v : voices_)
            MixVoice(v, out, frames);
        // Erased only after mixing, so that an ending voice has had this buffer to ramp down to
        // zero; erasing it earlier would cut the sound off with a click.
        std::erase_if(voices_, [](const Voice& v) { return v.ending; });
    }

    size_t Voices() {
        std::lock_guard lock(mutex_);
        return voices_.size();
    }

private:
    // The `Now` gains are the levels reached at the end of the last buffer, the `Target` gains
    // those to reach by the end of the next. Only the mixing moves `Now` once a voice exists,
    // which keeps the level continuous however often Submit is called.
    struct Voice {
        std::uint32_t id = 0, generation = 0;
        std::shared_ptr<const Event> event;
        size_t position = 0; // frames since the start, intro included
        float introNow = 0, introTarget = 0;
        std::vector<float> layerNow, layerTarget;
        bool ending = false;
    };

    // Adds `count` frames of `pcm` from frame `from` (wrapping round when `loop`) with a gain
    // going from `gain` by `step` a frame.
    static void Span(const PcmBuffer& pcm, size_t from, bool loop, float* out, int count,
                     float gain, float step) {
        const size_t length = pcm.Frames();
        if (length == 0)
            return;
        // Each layer wraps at its own length, so stems of different lengths drift against each
        // other after the first round. The caller's ever-growing position is reduced here: frame
        // 1200 of a 1000-frame loop starts at 200.
        size_t at = loop ? from % length : from;
        const float* s = pcm.samples.data();
        for (int i = 0; i < count; ++i) {
            if (at >= length) {
                if (!loop)
                    return;
                at = 0;
            }
            // The output is interleaved stereo, and samples are added to what it already holds, so
            // voices pile up in one buffer. A mono sound goes to both sides at the same gain.
            if (pcm.channels == 1) {
                const float x = s[at] * gain;
                out[2 * i] += x;
                out[2 * i + 1] += x;
            } else {
                out[2 * i] += s[2 * at] * gain;
                out[2 * i + 1] += s[2 * at + 1] * gain;
            }
            gain += step;
            ++at;
        }
    }

    // Mixes one buffer in up to two parts: what is left of the intro, then the looping layers.
    // Gains move in a straight line over the whole buffer, so a change made between frames does
    // not click.
    static void MixVoice(Voice& v, float* out, int frames) {
        const Event& e = *v.event;
        const float introEnd = v.ending ? 0.0f : v.introTarget;
        const float introStep = (introEnd - v.introNow) / float(frames);
        int done = 0;
        const size_t introFrames = e.intro && e.intro->pcm ? e.intro->pcm->Frames() : 0;
        if (v.position < introFrames) {
            // With a 1000-frame intro, position 900 and a 512-frame buffer, n is 100: the intro
            // fills 100 frames and the layers the other 412 from their frame 0. The next buffer
            // begins at position 1412, which is layer frame 412.
            const int n = int(std::min<size_t>(size_t(frames), introFrames - v.position));
            Span(*e.intro->pcm, v.position, false, out, n, v.introNow, introStep);
            done = n;
        }
        if (done < frames) {
            const size_t loopFrom = v.position + size_t(done) - introFrames;
            for (size_t l = 0; l < e.layers.size() && l < v.layerNow.size(); ++l) {
                if (!e.layers[l].pcm)
                    continue;
                const float end = v.ending ? 0.0f : v.layerTarget[l];
                const float step = (end - v.layerNow[l]) / float(frames);
                Span(*e.layers[l].pcm, loopFrom, true, out + 2 * done, frames - done,
                     v.layerNow[l] + step * float(done), step);
            }
        }
        v.position += size_t(frames);
        v.introNow = introEnd;
        // Set for every layer even while the intro covers the whole buffer, so that the layers
        // come in at their current level and not at the one from the event's start.
        for (size_t l = 0; l < v.layerNow.size(); ++l)
            v.layerNow[l] = v.ending ? 0.0f : v.layerTarget[l];
    }

    std::mutex mutex_;
    std::vector<Voice> voices_;
};

// ---------------------------------------------------------------------------------------------
// Handles

void Bus::SetVolume(float volume) const {
    if (!engine_)
        return;
    engine_->buses_[path_] = std::clamp(volume, 0.0f, 1.0f);
    // The sound effects' gain has to be pushed to the output, so a change to it takes effect at
    // once. The event buses need no push, as Update reads their volumes every frame.
    engine_->ApplyClipGain();
}

float Bus::GetVolume() const {
    if (!engine_)
        return 0.0f;
    const auto it = engine_->buses_.find(path_);
    return it == engine_->buses_.end() ? 0.0f : it->second;
}

bool EventInstance::Valid() const {
    return engine_ && engine_->Find(id_);
}

void EventInstance::Start() const {
    if (AudioEngine::Instance* i = engine_ ? engine_->Find(id_) : nullptr)
        engine_->StartInstance(*i);
}

void EventInstance::Stop(StopMode mode) const {
    if (AudioEngine::Instance* i = engine_ ? engine_->Find(id_) : nullptr)
        engine_->StopInstance(*i, mode);
}

void EventInstance::Release() const {
    // Stop has to come first. Once released, the instance is no longer found through its handle,
    // so a looping event that is still playing could not be stopped by it any more.
    if (AudioEngine::Instance* i = engine_ ? engine_->Find(id_) : nullptr)
        i->released = true;
}

void EventInstance::SetVolume(float volume) const {
    if (AudioEngine::Instance* i = engine_ ? engine_->Find(id_) : nullptr)
        i->volume = std::clamp(volume, 0.0f, 1.0f);
}

bool EventInstance::SetParameter(const std::string& name, float value) const {
    AudioEngine::Instance* i = engine_ ? engine_->Find(id_) : nullptr;
    if (!i)
        return false;
    const auto& parameters = i->event->description.parameters;
    for (size_t p = 0; p < parameters.size(); ++p) {
        if (parameters[p].name != name)
            continue;
        i->targets[p] = std::clamp(value, parameters[p].min, parameters[p].max);
        // With a seek speed of 0 Update's step is 0 as well, so the value would never arrive; it
        // is set here instead.
        if (parameters[p].seekSpeed <= 0)
            i->values[p] = i->targets[p];
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The engine

AudioEngine::AudioEngine(AudioOutput* output, const ContentRoot& content)
    : output_(output), content_(content), realTime_(output && output->RealTime()),
      mixer_(std::make_shared<Mixer>()) {
    // These buses exist before any bank is loaded, so settings can set their volumes early; Take
    // leaves volumes that are already there alone.
    buses_[MASTER_BUS] = 1.0f;
    buses_["Bus:/Music"] = 1.0f;
    buses_[SFX_BUS] = 1.0f;
    if (output_)
        output_->AttachStream(mixer_);
}

AudioEngine::~AudioEngine() {
    // The loading work holds a reference to the content root, which is only promised to outlive
    // the engine. Waiting here keeps that work from running on after the engine is gone.
    for (PendingBank& p : pending_)
        if (p.result.valid())
            p.result.wait();
    if (output_)
        output_->DetachStream(mixer_.get());
}

void AudioEngine::LoadBank(const std::string& resourcePath) {
    if (std::find(requested_.begin(), requested_.end(), resourcePath) != requested_.end())
        return;
    // Noted before the path is resolved, so a bank that cannot be found is warned about once and
    // not tried again.
    requested_.push_back(resourcePath);
    std::string file;
    std::string display;
    try {
        file = content_.Resolve(ResourceKind::Template, resourcePath).string();
        display = content_.DisplayName(file);
    } catch (const ContentError& e) {
        Log::Warn(std::string("music bank ") + resourcePath + ": " + e.what());
        return;
    }
    const ContentRoot& content = content_;
    const bool decode = realTime_;
    const int rate = output_ ? output_->SampleRate() : 48000;
    // Runs away from the main thread, so it captures copies and the content root but not the
    // engine. Faults are gathered in the bank for Take to log on the main thread.
    auto work = [file, display, &content, decode, rate]() -> std::shared_ptr<LoadedBank> {
        auto bank = std::make_shared<LoadedBank>();
        BankFileData data;
        try {
            const nlohmann::json doc = ReadJsonFile(file, display);
            if (!doc.is_object())
                throw ContentError(display, "", "a music bank is an object with \"events\"");
            FieldVisitor visitor(doc, display, "", nullptr, nullptr);
            data.Fields(visitor);
            visitor.Finish();
        } catch (const std::exception& e) {
            bank->errors.push_back(e.what());
            return bank;
        }
        for (size_t b = 0; b < data.buses.size(); ++b) {
            if (!IsBusPath(data.buses[b]))
                bank->errors.push_back(ContentError(display, "/buses/" + std::to_string(b),
                                                    "a bus path starts with \"Bus:/\"")
                                           .what());
            else
                bank->buses.push_back(data.buses[b]);
        }
        auto clip = [&](const std::string& path) {
            const std::string found = content.Resolve(ResourceKind::Audio, path).string();
            const std::string name = content.DisplayName(found);
            Clip c;
            if (decode) {
                auto pcm = std::make_shared<PcmBuffer>(DecodeAudioFile(found, rate, name));
                c.seconds = pcm->Seconds();
                c.pcm = std::move(pcm);
            } else {
                c.seconds = ProbeAudioLength(found, name);
            }
            // A probe gives 0 when the container does not tell its length, so such a sound is
            // refused here just as an empty one is.
            if (c.seconds <= 0)
                throw AudioDecodeError(name + ": holds no sound");
            return c;
        };
        for (size_t i = 0; i < data.events.size(); ++i) {
            const std::string place = "/events/" + std::to_string(i);
            EventDescription& d = data.events[i];
            // One try per event: the first fault leaves out this event alone, and the loop goes on
            // to the next.
            try {
                if (d.path.empty())
                    throw ContentError(display, place + "/path", "an event needs a path");
                if (d.layers.empty())
                    throw ContentError(display, place + "/layers", "an event needs a layer");
                if (!IsBusPath(d.bus))
                    throw ContentError(display, place + "/bus", "a bus path starts with \"Bus:/\"");
                if (d.fadeOut < 0)
                    throw ContentError(display, place + "/fadeOut", "a fade-out is not negative");
                for (size_t l = 0; l < d.layers.size(); ++l) {
                    const auto& layer = d.layers[l];
                    const std::string at = place + "/layers/" + std::to_string(l);
                    if (layer.volume < 0 || layer.volume > 1)
                        throw ContentError(display, at + "/volume",
                                           "a volume lies between 0 and 1");
                    if (!layer.parameter.empty() &&
                        std::none_of(d.parameters.begin(), d.parameters.end(),
                                     [&](const auto& p) { return p.name == layer.parameter; }))
                        throw ContentError(display, at + "/parameter",
                                           "the event has no parameter \"" + layer.parameter +
                                               "\"");
                    for (size_t c = 1; c < layer.curve.size(); ++c)
                        if (layer.curve[c].x < layer.curve[c - 1].x)
                            throw ContentError(display, at + "/curve/" + std::to_string(c),
                                               "a curve's points go from low to high values");
                }
                // SetParameter clamps to this range, and std::clamp is undefined when the upper
                // bound is below the lower. Equal bounds are allowed and pin the parameter to one
                // value.
                for (size_t p = 0; p < d.parameters.size(); ++p)
                    if (d.parameters[p].max < d.parameters[p].min || d.parameters[p].seekSpeed < 0)
                        throw ContentError(display, place + "/parameters/" + std::to_string(p),
                                           "a parameter's max is at least its min and its seek "
                                           "speed is not negative");
                auto event = std::make_shared<Event>();
                if (!d.intro.empty())
                    event->intro = clip(d.intro);
                for (const auto& layer : d.layers)
                    event->layers.push_back(clip(layer.clip));
                // Moved last, because the loop above still reads the layers from `d`.
                event->description = std::move(d);
                bank->events.push_back(std::move(event));
            } catch (const std::exception& e) {
                bank->errors.push_back(std::string(e.what()) + " (" + display + place +
                                       " is left out)");
            }
        }
        return bank;
    };
#ifdef __EMSCRIPTEN__
    // The web player has no threads: the bank loads now, and is taken as a finished load is.
    std::promise<std::shared_ptr<LoadedBank>> loaded;
    try {
        loaded.set_value(work());
    } catch (...) {
        loaded.set_exception(std::current_exception());
    }
    pending_.push_back({resourcePath, loaded.get_future()});
#else
    // The async policy is needed: deferred work would never be reported as ready by the
    // zero-length wait in AllBanksLoaded, and the bank would stay pending.
    pending_.push_back({resourcePath, std::async(std::launch::async, std::move(work))});
#endif
}

void AudioEngine::Take(LoadedBank& bank) {
    for (const std::string& error : bank.errors)
        Log::Warn("music bank: " + error);
    for (const std::string& bus : bank.buses)
        buses_.try_emplace(bus, 1.0f);
    for (auto& event : bank.events) {
        buses_.try_emplace(event->description.bus, 1.0f);
        // When two banks hold the same path, the one taken last wins. Instances made earlier keep
        // the event they were created with.
        events_[event->description.path] = event;
    }
}

bool AudioEngine::AllBanksLoaded() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A run on the virtual clock waits, so that the frame the banks are ready in is the
        // same in every run.
        if (realTime_ &&
            it->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        if (std::shared_ptr<LoadedBank> bank = it->result.get())
            Take(*bank);
        // A future gives its result once, so the entry has to go as soon as it is taken.
        it = pending_.erase(it);
    }
    return pending_.empty();
}

Bus AudioEngine::GetBus(const std::string& path) {
    return buses_.count(path) ? Bus(this, path) : Bus();
}

bool AudioEngine::HasEvent(const std::string& eventPath) const {
    return events_.count(eventPath) != 0;
}

EventInstance AudioEngine::CreateInstance(const std::string& eventPath) {
    const auto it = events_.find(eventPath);
    if (it == events_.end()) {
        Log::Once("music event unknown: " + eventPath,
                  "no loaded music bank holds the event \"" + eventPath + "\"; it plays nothing");
        return {};
    }
    auto instance = std::make_unique<Instance>();
    instance->id = nextId_++;
    instance->event = it->second;
    for (const auto& p : it->second->description.parameters) {
        instance->values.push_back(p.initial);
        instance->targets.push_back(p.initial);
    }
    // Held by pointer, so an instance's address stays the same as the list grows. Appending also
    // keeps the list oldest first.
    instances_.push_back(std::move(instance));
    return EventInstance(this, instances_.back()->id);
}

AudioEngine::Instance* AudioEngine::Find(std::uint32_t id) {
    for (auto& i : instances_)
        if (i->id == id && !i->released)
            return i.get();
    return nullptr;
}

// Also finds released instances, unlike the overload above that the handles use, so Info can still
// report one that is fading out after its release.
const AudioEngine::Instance* AudioEngine::Find(std::uint32_t id) const {
    for (const auto& i : instances_)
        if (i->id == id)
            return i.get();
    return nullptr;
}

// Also serves as a restart: it cancels a running fade, and the new generation makes the mixer
// begin a fresh voice. Volume and parameter values carry over from before.
void AudioEngine::StartInstance(Instance& instance) {
    instance.playing = true;
    instance.stopping = false;
    instance.fade = 1;
    instance.elapsed = 0;
    ++instance.generation;
    started_.push_back(instance.event->description.path);
}

void AudioEngine::StopInstance(Instance& instance, StopMode mode) {
    if (!instance.playing)
        return;
    if (mode == StopMode::AllowFadeOut && instance.event->description.fadeOut > 0)
        instance.stopping = true;
    else
        EndInstance(instance);
}

void AudioEngine::EndInstance(Instance& instance) {
    instance.playing = false;
    instance.stopping = false;
}

// The master returns early so that its volume is not counted twice. With the master at 0.5 and a
// bus at 0.8 the gain is 0.4; an unknown bus counts as 1.
float AudioEngine::BusGain(const std::string& path) const {
    const auto master = buses_.find(MASTER_BUS);
    const float m = master == buses_.end() ? 1.0f : master->second;
    if (path == MASTER_BUS)
        return m;
    const auto it = buses_.find(path);
    return m * (it == buses_.end() ? 1.0f : it->second);
}

void AudioEngine::ApplyClipGain() {
    // Sound effects answer to their own bus alone: the settings put master x music on the master
    // bus, and that must not silence the sound effects when the music is turned down (they take
    // the master volume in their own instance volume already).
    if (output_) {
        const auto it = buses_.find(SFX_BUS);
        output_->SetClipGain(it == buses_.end() ? 1.0f : it->second);
    }
}

void AudioEngine::Update(double deltaTime) {
    AllBanksLoaded();
    const float dt = float(std::max(0.0, deltaTime));
    std::vector<Mixer::Target> targets;
    for (auto& owned : instances_) {
        Instance& i = *owned;
        if (!i.playing)
            continue;
        i.elapsed += dt;
        const auto& d = i.event->description;
        for (size_t p = 0; p < i.values.size(); ++p) {
            // The last step reaches the value exactly, rounding of the steps aside.
            const float reach = d.parameters[p].seekSpeed * dt * (1 + 1e-4f);
            const float gap = i.targets[p] - i.values[p];
            i.values[p] =
                std::abs(gap) <= reach ? i.targets[p] : i.values[p] + std::copysign(reach, gap);
        }
        if (i.stopping) {
            // The division is sound because StopInstance sets `stopping` only for a fade-out above
            // 0. With a fade-out of 2 s and steps of 0.5 s, the fade goes 0.75, 0.5, 0.25, 0. At 0
            // no target is submitted and the mixer lets the voice go.
            i.fade = std::max(0.0f, i.fade - dt / d.fadeOut);
            if (i.fade <= 0) {
                EndInstance(i);
                continue;
            }
        }
        Mixer::Target t;
        t.id = i.id;
        t.generation = i.generation;
        t.event = i.event;
        const float gain = BusGain(d.bus) * i.volume * i.fade;
        // The intro follows no parameter, so it takes the common gain without any layer's factor.
        t.introGain = gain;
        for (size_t l = 0; l < d.layers.size(); ++l)
            t.layerGains.push_back(gain * d.LayerGain(l, i.values));
        targets.push_back(std::move(t));
    }
    // Comes after the loop so that a released instance whose fade has just ended is freed in the
    // same call. A stopped one that is not released stays and can be started again.
    std::erase_if(instances_, [](const auto& i) { return i->released && !i->playing; });
    if (realTime_)
        mixer_->Submit(targets);
}

AudioEngine::InstanceInfo AudioEngine::Describe(const Instance& i) const {
    InstanceInfo info;
    const auto& d = i.event->description;
    info.event = d.path;
    info.playing = i.playing;
    info.stopping = i.stopping;
    info.released = i.released;
    info.position = i.elapsed;
    // Worked out from the elapsed time and not from the mixer, so it holds in headless runs too.
    // While it is true the layers are reported as silent, since they wait for the intro to end.
    info.inIntro = i.playing && i.event->intro && i.elapsed < i.event->intro->seconds;
    info.volume = i.volume;
    info.fade = i.fade;
    const float gain = i.playing ? BusGain(d.bus) * i.volume * i.fade : 0.0f;
    for (size_t l = 0; l < d.layers.size(); ++l)
        info.layerGains.push_back(info.inIntro ? 0.0f : gain * d.LayerGain(l, i.values));
    for (size_t p = 0; p < d.parameters.size(); ++p)
        info.parameters[d.parameters[p].name] = i.values[p];
    return info;
}

std::optional<AudioEngine::InstanceInfo> AudioEngine::Info(const EventInstance& instance) const {
    // Turns away an empty handle, whose engine is null, and one from another engine, whose id
    // could match an instance here.
    if (instance.engine_ != this)
        return std::nullopt;
    const Instance* i = Find(instance.id_);
    if (!i)
        return std::nullopt;
    return Describe(*i);
}

std::vector<AudioEngine::InstanceInfo> AudioEngine::Instances() const {
    std::vector<InstanceInfo> all;
    for (const auto& i : instances_)
        all.push_back(Describe(*i));
    return all;
}

} // namespace corvane
