#pragma once
// The event-based music engine: authored events grouped in banks, mixed through buses, with
// named parameters. An event is one or more looping layers (stems) that start together,
// optionally after an intro that plays once; each layer's volume can follow a named parameter
// through a curve, and a parameter moves towards a new value at its authored seek speed. An
// event may carry an authored fade-out, used when it is stopped with fade-out allowed. Every
// event plays on a bus; buses sit under the master bus "Bus:/", whose volume scales every event.
// The sound effects' bus "Bus:/SFX" (plain clip playback) stands apart from it: the master bus
// carries the settings' music volume, which must not reach the sound effects.
//
// Banks are JSON files under Resources/, loaded on a loading thread so that no frame waits for
// the decoding of their sound; AllBanksLoaded is meant to be polled once a frame:
//
//     { "buses": ["Bus:/Music"],
//       "events": [ { "path": "event:/Investigation", "bus": "Bus:/Music",
//                     "intro": "Music/Investigation Intro", "fadeOut": 1.5,
//                     "parameters": [ { "name": "Tension", "min": 0, "max": 1, "initial": 0,
//                                       "seekSpeed": 0.5 } ],
//                     "layers": [ { "name": "Base", "clip": "Music/Investigation" },
//                                 { "name": "Lead", "clip": "Music/Investigation Lead",
//                                   "volume": 0.8, "parameter": "Tension",
//                                   "curve": [[0, 0], [1, 1]] } ] } ] }
//
// `clip` and `intro` are audio resource paths; `seekSpeed` is parameter units per second (0:
// at once); a layer's `curve` maps the parameter's value to a gain (straight lines between its
// points, flat beyond the ends; without a curve the gain rises from 0 at `min` to 1 at `max`).
// A bank that is malformed, or an event whose sound cannot be decoded, is reported once on
// the log with the file and the reason; the rest of the bank still loads.
//
// All operations are for the main thread; the mixing runs on the audio output's thread and
// takes what Update() last decided. With an output that only records (headless runs), nothing
// is decoded, every instance keeps its place on the virtual clock, and AllBanksLoaded waits for
// the loading so that runs are reproducible. The engine lives as long as the backend's output;
// it outlives scene reloads, so banks are loaded once per run.

#include "engine/audio/AudioDecoder.h"
#include "engine/core/Colour.h"

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AudioOutput;
class ContentRoot;
class FieldVisitor;
class AudioEngine;

/// How an instance is stopped.
enum class StopMode {
    AllowFadeOut, ///< the event ends by its authored fade-out, or at once without one
    Immediate,    ///< the event ends at once
};

/// An authored event, as a bank describes it.
struct EventDescription {
    struct Parameter {
        std::string name;
        float min = 0, max = 1, initial = 0;
        float seekSpeed = 0; ///< units per second; 0 moves at once
        void Fields(FieldVisitor& f);
    };
    struct Layer {
        std::string name;
        std::string clip;
        float volume = 1;
        std::string parameter; ///< empty: the layer does not follow a parameter
        std::vector<Vec2> curve;
        void Fields(FieldVisitor& f);
    };
    std::string path;
    std::string bus = "Bus:/Music";
    std::string intro;
    float fadeOut = 0; ///< seconds
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
    void Fields(FieldVisitor& f);

    /// The gain of layer `layer` for the parameter values `values` (in `parameters` order).
    float LayerGain(size_t layer, const std::vector<float>& values) const;
};

/// A handle to a bus; one made from a path the engine does not know does nothing.
class Bus {
public:
    Bus() = default;
    bool Valid() const { return engine_ != nullptr; }
    const std::string& Path() const { return path_; }
    /// Sets the bus's volume, 0..1 (clamped); it scales everything on the bus and beneath it.
    void SetVolume(float volume) const;
    float GetVolume() const;

private:
    friend class AudioEngine;
    Bus(AudioEngine* engine, std::string path) : engine_(engine), path_(std::move(path)) {}
    AudioEngine* engine_ = nullptr;
    std::string path_;
};

/// A handle to one playing (or stopped) copy of an event. Every call on a handle that names no
/// instance - never made, made from an unknown event, released - does nothing.
class EventInstance {
public:
    EventInstance() = default;
    bool Valid() const;
    /// Starts the event from its beginning (its intro, when it has one).
    void Start() const;
    void Stop(StopMode mode) const;
    /// Lets the engine free the instance once it has stopped; the handle is spent.
    void Release() const;
    /// The instance's own volume, 0..1 (clamped).
    void SetVolume(float volume) const;
    /// Moves the named parameter towards `value` (clamped to its range) at its seek speed.
    /// False for a name the event does not have.
    bool SetParameter(const std::string& name, float value) const;
    std::uint32_t Id() const { return id_; }

private:
    friend class AudioEngine;
    EventInstance(AudioEngine* engine, std::uint32_t id) : engine_(engine), id_(id) {}
    AudioEngine* engine_ = nullptr;
    std::uint32_t id_ = 0;
};

class AudioEngine {
public:
    static constexpr const char* MASTER_BUS = "Bus:/";
    static constexpr const char* SFX_BUS = "Bus:/SFX";

    /// What an instance sounds like now (for tests and the null sink's record).
    struct InstanceInfo {
        std::string event;
        bool playing = false;  ///< started and not yet ended
        bool stopping = false; ///< fading out
        bool released = false;
        bool inIntro = false;
        double position = 0;                     ///< seconds since it started
        float volume = 1;                        ///< the instance's own volume
        float fade = 1;                          ///< the fade-out's gain
        std::vector<float> layerGains;           ///< each layer's audible gain, buses included
        std::map<std::string, float> parameters; ///< current values
    };

    /// `output` may be null (nothing sounds, everything is recorded). Both must outlive this.
    AudioEngine(AudioOutput* output, const ContentRoot& content);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    /// Starts loading the bank at `resourcePath` ("Audio/Music") on a loading thread. A bank
    /// already loaded or loading is not loaded again.
    void LoadBank(const std::string& resourcePath);
    /// True once every bank asked for is ready (or has failed, which the log says once).
    bool AllBanksLoaded();
    /// The bus at `path`; an invalid handle for a path no bank declares.
    Bus GetBus(const std::string& path);
    /// Whether a loaded bank holds the event.
    bool HasEvent(const std::string& eventPath) const;
    /// A new, stopped instance of the event; an invalid handle (said once on the log) when no
    /// loaded bank holds it.
    EventInstance CreateInstance(const std::string& eventPath);

    /// Advances fades, parameter seeks and playing positions by `deltaTime` seconds and hands
    /// the result to the mixer. Once per frame.
    void Update(double deltaTime);

    std::optional<InstanceInfo> Info(const EventInstance& instance) const;
    /// Every instance not yet freed, oldest first.
    std::vector<InstanceInfo> Instances() const;
    /// The events started so far, in order (the null sink's record).
    const std::vector<std::string>& Started() const { return started_; }
    /// Master × own volume of a bus, the gain everything on it is scaled by.
    float BusGain(const std::string& path) const;

    /// The stream the output pulls; exposed for measuring the mixing cost.
    class Mixer;
    Mixer& GetMixer() { return *mixer_; }

private:
    friend class Bus;
    friend class EventInstance;
    struct Clip;
    struct Event;
    struct LoadedBank;
    struct Instance;
    struct PendingBank {
        std::string resourcePath;
        std::future<std::shared_ptr<LoadedBank>> result;
    };

    Instance* Find(std::uint32_t id);
    const Instance* Find(std::uint32_t id) const;
    void Take(LoadedBank& bank);
    void StartInstance(Instance& instance);
    void StopInstance(Instance& instance, StopMode mode);
    void EndInstance(Instance& instance);
    InstanceInfo Describe(const Instance& instance) const;
    void ApplyClipGain();

    AudioOutput* output_;
    const ContentRoot& content_;
    bool realTime_ = false;
    std::shared_ptr<Mixer> mixer_;
    std::vector<std::string> requested_;
    std::vector<PendingBank> pending_;
    std::map<std::string, std::shared_ptr<const Event>> events_;
    std::map<std::string, float> buses_;
    std::vector<std::unique_ptr<Instance>> instances_;
    std::vector<std::string> started_;
    std::uint32_t nextId_ = 1;
};

} // namespace corvane
