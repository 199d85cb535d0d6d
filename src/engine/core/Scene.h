#pragma once
// The scene: the tree of objects that make up the running game, the frame step that drives them,
// the scheduler of sequences and the clock. There is one current scene; reloading clears it and
// builds it again from the main template, so every component (and every `instance`) is new.
//
// One frame, in order: the input hook polls devices; every running component gets OnStart if it
// has not had it, then OnUpdate; every waiting sequence is resumed once; destruction asked for
// during the frame is carried out; the draw hook runs. Time advances by the frame's delta first.

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "engine/services/ContentError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The scene that is running (the most recently made one that still exists), or nullptr.
    static Scene* Current() { return current_; }

    /// Makes a new root object (active, no components).
    Object* CreateObject(std::string name);
    /// Takes a detached object tree as a child of `parent` (nullptr: as a root); fires the created
    /// hooks of its components, then the enabled hooks of those that run.
    Object* Adopt(std::unique_ptr<Object> tree, Object* parent = nullptr);
    const std::vector<std::unique_ptr<Object>>& Roots() const { return roots_; }
    /// Finds an object by its path from the roots ("Canvas/Dialogue/Name"); a leading '/' is
    /// allowed.
    Object* Find(std::string_view path) const;
    /// The first component of type T in the whole scene, in tree order.
    template <class T> T* FindComponent(bool includeInactive = false) const {
        for (auto& root : roots_)
            if (auto* t = root->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }

    /// Runs one frame of `deltaTime` seconds; see the class comment for the order of work.
    void Step(double deltaTime);
    /// Called at the start of each frame (input polling) and at its end (drawing).
    std::function<void()> onPollInput;
    std::function<void()> onDraw;
    /// When set, a ContentError out of a component's start or update or out of a sequence is
    /// handed here and the frame goes on (the sequence has ended); unset, it leaves Step. Faults
    /// in content met while playing are reported and played around, those met at load stop it.
    std::function<void(const ContentError&)> onContentError;

    double Time() const { return time_; }
    float DeltaTime() const { return deltaTime_; }
    int64_t FrameCount() const { return frame_; }

    /// Starts a sequence owned by the scene itself: it lives until it ends, is stopped, or the
    /// scene is cleared.
    SequenceHandle StartSequence(Sequence sequence);
    /// Starts a sequence for `owner` (see Component::StartSequence).
    SequenceHandle StartSequence(Sequence sequence, Component* owner);
    void StopSequencesOf(const Component* owner);
    size_t RunningSequenceCount() const;

    /// Destroys every object at once (destroy hooks run) and stops every sequence, then runs the
    /// clear hooks.
    void Clear();
    /// Adds a hook run after every clear of any scene (a scene is cleared when it is destroyed
    /// too): state that lives outside the objects but belongs to them, such as a count the
    /// scene's GUIs hold, starts afresh with the next scene.
    static void AddClearHook(std::function<void()> hook);

    /// Destruction requests, carried out at the end of the frame.
    void QueueDestroy(Object* object);
    void QueueDestroy(Component* component);
    /// Carries out pending destruction now (also done by Step).
    void FlushDestroyed();

    // Bookkeeping used by Object and Component.
    void RegisterComponent(Component* c);
    void UnregisterComponent(Component* c);
    std::vector<std::unique_ptr<Object>>& RootList() { return roots_; }
    /// Destroys a sequence's state once nothing executes it (used by handles and owners).
    void StopSequence(const std::shared_ptr<SequenceState>& state);
    /// Runs a started sequence up to its next wait and finishes it if it ended.
    void Resume(const std::shared_ptr<SequenceState>& state);
    std::shared_ptr<SequenceState> Launch(Sequence sequence, Component* owner,
                                          bool ownedByComponent);
    void QueueStart(Component* c);

private:
    template <typename Work> void Guarded(Work&& work);
    void Finish(const std::shared_ptr<SequenceState>& state);
    void StepSequences();

    static Scene* current_;
    static std::vector<std::function<void()>>& ClearHooks();
    Scene* previous_ = nullptr;

    std::vector<std::unique_ptr<Object>> roots_;
    // The components that may have an update, in creation order; nulls compacted each frame.
    std::vector<Component*> components_;
    size_t nullComponents_ = 0;
    std::vector<std::shared_ptr<SequenceState>> sequences_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Object>> pendingObjects_;
    std::vector<Ref<Component>> pendingComponents_;

    double time_ = 0;
    float deltaTime_ = 0;
    int64_t frame_ = 0;
};

} // namespace corvane
