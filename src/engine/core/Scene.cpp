/*
 * Owns the root objects and drives them frame by frame. Step polls input, runs pending starts,
 * updates components, resumes coroutine sequences, carries out queued destruction and then draws,
 * so a frame is drawn after its destroyed objects are gone. Components sit in a flat list of raw
 * pointers whose slots are set to null on removal and packed later, which keeps indices steady
 * while hooks run. Hooks may create, destroy or start things at nearly every point, so the loops
 * use indices, fixed counts, moved-out queues and Refs.
 */
#include "engine/core/Scene.h"
#include "engine/core/SceneRevision.h"

#include <algorithm>

namespace corvane {

Scene* Scene::current_ = nullptr;

// Scenes stack: the newest becomes current and remembers the one before it, which the destructor
// restores.
Scene::Scene() : previous_(current_) {
    current_ = this;
}

Scene::~Scene() {
    // Runs before current_ is restored, so hooks fired by the teardown still find this scene if it
    // was the current one.
    Clear();
    if (current_ == this)
        current_ = previous_;
}

Object* Scene::CreateObject(std::string name) {
    return Adopt(std::make_unique<Object>(std::move(name)), nullptr);
}

Object* Scene::Adopt(std::unique_ptr<Object> tree, Object* parent) {
    BumpSceneRevision();
    Object* raw = tree.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(tree));
    } else {
        raw->parent_ = nullptr;
        roots_.push_back(std::move(tree));
    }
    raw->JoinScene(this);

    // Activity is settled before any hook runs, so OnCreate sees the final hierarchy.
    bool parentActive = parent ? parent->ActiveInHierarchy() : true;
    // Breadth-first order guarantees that a parent's activeInHierarchy_ is computed before its
    // children read it.
    std::vector<Object*> order{raw};
    for (size_t i = 0; i < order.size(); ++i) {
        Object* o = order[i];
        o->activeInHierarchy_ =
            (o == raw ? parentActive : o->parent_->activeInHierarchy_) && o->activeSelf_;
        for (auto& child : o->children_)
            order.push_back(child.get());
    }
    // Held as Refs because one hook may destroy a component further along. Creation and enabling
    // are separate passes, so every OnCreate in the tree has had its turn before the first
    // FireEnable.
    std::vector<Ref<Component>> fresh;
    for (Object* o : order)
        for (auto& c : o->components_)
            if (!c->created_)
                fresh.emplace_back(c.get());
    for (auto& ref : fresh)
        if (Component* c = ref.Get(); c && !c->created_) {
            c->created_ = true;
            c->OnCreate();
        }
    for (auto& ref : fresh)
        if (Component* c = ref.Get())
            c->FireEnable();
    return raw;
}

// Accepts what Object::Path produces: "/Root/Panel/Name" gives the root name "Root" and the rest
// "Panel/Name". Only the first live root of that name is searched; a bare root name leaves an
// empty rest, which finds the root itself.
Object* Scene::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& root : roots_)
        if (root->Name() == first && !root->IsDestroyed())
            return root->Find(rest);
    return nullptr;
}

void Scene::RegisterComponent(Component* c) {
    c->sceneIndex_ = components_.size();
    components_.push_back(c);
}

void Scene::UnregisterComponent(Component* c) {
    // The slot must still hold this component: it may have left the list already, as non-updating
    // ones do in Step, and after packing its old index can belong to another. This also makes a
    // second call harmless.
    if (c->sceneIndex_ < components_.size() && components_[c->sceneIndex_] == c) {
        components_[c->sceneIndex_] = nullptr;
        ++nullComponents_;
    }
}

void Scene::QueueStart(Component* c) {
    pendingStart_.emplace_back(c);
}

template <typename Work> void Scene::Guarded(Work&& work) {
    // Without a handler errors reach the caller. With one, a ContentError ends only the current
    // piece of work and the frame goes on; other exceptions still pass through.
    if (!onContentError)
        return work();
    try {
        work();
    } catch (const ContentError& error) {
        onContentError(error);
    }
}

void Scene::Step(double deltaTime) {
    deltaTime_ = float(deltaTime);
    time_ += deltaTime;
    ++frame_;
    if (onPollInput)
        onPollInput();

    // The queue is moved out first, so a component queued by an OnStart waits for the next frame.
    auto starting = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& ref : starting)
        if (Component* c = ref.Get(); c && c->running_ && !c->started_) {
            // Set before the call, so an OnStart that throws is not tried again.
            c->started_ = true;
            Guarded([c] { c->OnStart(); });
        }

    // The count is fixed here: components registered during the updates are not visited until the
    // next frame.
    size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (!c || !c->running_ || !c->started_)
            continue;
        if (!c->updates_) {
            // Its type does nothing each frame, and will not start to: the list is only for
            // updates, so it leaves the list as a destroyed component does.
            components_[i] = nullptr;
            ++nullComponents_;
            continue;
        }
        Guarded([c] { c->OnUpdate(); });
    }

    StepSequences();
    FlushDestroyed();

    // Packs only when there are more than 64 empty slots and they fill over half the list: 100 of
    // 150 packs, 100 of 300 does not. Indices change here, so this must stay outside the update
    // loop and rewrite every sceneIndex_.
    if (nullComponents_ > 64 && nullComponents_ * 2 > components_.size()) {
        std::erase(components_, nullptr);
        for (size_t i = 0; i < components_.size(); ++i)
            components_[i]->sceneIndex_ = i;
        nullComponents_ = 0;
    }
    if (onDraw)
        onDraw();
}

// ---- Sequences ---------------------------------------------------------------------------

std::shared_ptr<SequenceState> Scene::Launch(Sequence sequence, Component* owner,
                                             bool ownedByComponent) {
    auto state = std::make_shared<SequenceState>();
    state->scene = this;
    state->self = state;
    state->owner.Reset(owner);
    state->ownedByComponent = ownedByComponent;
    // An invalid sequence, or one tied to a component that is not running, yields a state that is
    // already done instead of a null handle.
    if (!sequence.Valid() || (ownedByComponent && (!owner || !owner->IsRunning()))) {
        state->done = true;
        return state;
    }
    state->handle = sequence.Release();
    state->handle.promise().state = state.get();
    sequences_.push_back(state);
    // The body runs at once up to its first suspension, before the caller gets the handle, so an
    // error thrown there comes out of StartSequence.
    Resume(state);
    return state;
}

SequenceHandle Scene::StartSequence(Sequence sequence) {
    return SequenceHandle(Launch(std::move(sequence), nullptr, false));
}

SequenceHandle Scene::StartSequence(Sequence sequence, Component* owner) {
    return SequenceHandle(Launch(std::move(sequence), owner, owner != nullptr));
}

void Scene::Resume(const std::shared_ptr<SequenceState>& state) {
    if (state->done || state->executing || !state->handle)
        return;
    // The old wait is cleared before resuming, so what StepSequences reads afterwards comes from
    // this run of the body.
    state->wait = WaitKind::None;
    state->awaited.reset();
    state->condition = nullptr;
    state->executing = true;
    state->handle.resume();
    state->executing = false;
    // A sequence stopped from within its own body could not be destroyed while it was executing.
    // StopSequence left only the request, and the frame is freed here once control is back.
    if (state->stopRequested) {
        state->handle.destroy();
        state->handle = {};
        state->done = true;
        if (state->error)
            std::rethrow_exception(state->error);
        return;
    }
    if (state->handle.done() || state->error)
        Finish(state);
}

void Scene::Finish(const std::shared_ptr<SequenceState>& state) {
    state->done = true;
    if (state->handle) {
        state->handle.destroy();
        state->handle = {};
    }
    if (state->error)
        std::rethrow_exception(state->error);
    // Waiters resume within the same frame. The list is moved out because resuming them runs
    // arbitrary code, and the checks pass over any that have ended or now wait for something else.
    auto waiters = std::move(state->waiters);
    for (auto& weak : waiters)
        if (auto w = weak.lock();
            w && !w->done && w->wait == WaitKind::Sequence && w->awaited == state)
            Resume(w);
}

void Scene::StopSequence(const std::shared_ptr<SequenceState>& state) {
    if (!state || state->done || state->stopRequested)
        return;
    state->stopRequested = true;
    if (!state->executing) {
        if (state->handle) {
            state->handle.destroy();
            state->handle = {};
        }
        state->done = true;
    }
    // Whoever waited on it goes on in the next frame: a stopped sequence has ended too.
    for (auto& weak : state->waiters)
        if (auto w = weak.lock(); w && !w->done && w->awaited == state) {
            w->wait = WaitKind::Frame;
            w->awaited.reset();
        }
    state->waiters.clear();
}

void Scene::StopSequencesOf(const Component* owner) {
    for (size_t i = 0; i < sequences_.size(); ++i) {
        const SequenceState& s = *sequences_[i];
        // Held while it stops: stopping may start sequences, which moves the list.
        if (!s.done && s.ownedByComponent && (s.owner.Get() == owner || !s.owner))
            StopSequence(std::shared_ptr<SequenceState>(sequences_[i]));
    }
}

size_t Scene::RunningSequenceCount() const {
    return size_t(std::count_if(sequences_.begin(), sequences_.end(),
                                [](auto& s) { return !s->done && !s->stopRequested; }));
}

void Scene::StepSequences() {
    // Sequences launched during this pass lie beyond the count. Finished ones are erased only
    // after the loop, so the indices stay valid.
    size_t count = sequences_.size();
    for (size_t i = 0; i < count; ++i) {
        if (sequences_[i]->done || sequences_[i]->waitFrame == frame_)
            continue;
        // A shared copy keeps the state alive if resuming it launches sequences and the vector
        // reallocates.
        std::shared_ptr<SequenceState> s = sequences_[i];
        if (s->ownedByComponent && (!s->owner || !s->owner->IsRunning())) {
            StopSequence(s);
            continue;
        }
        bool ready = false;
        switch (s->wait) {
        case WaitKind::Frame:
            ready = true;
            break;
        case WaitKind::Seconds:
            // The small tolerance absorbs rounding in summed frame times: ten double steps of 0.1
            // end just under 1.0, which would otherwise delay a one second wait by a frame.
            ready = time_ + 1e-9 >= s->resumeAt;
            break;
        case WaitKind::Until:
            ready = s->condition && s->condition();
            break;
        // Never ready here: Finish resumes these waiters directly, and StopSequence turns their
        // wait into a Frame wait.
        case WaitKind::Sequence:
        case WaitKind::None:
            break;
        }
        if (ready)
            Guarded([&] { Resume(s); });
    }
    std::erase_if(sequences_, [](const auto& s) { return s->done; });
}

// ---- Destruction -------------------------------------------------------------------------

void Scene::QueueDestroy(Object* object) {
    BumpSceneRevision();
    // Lookups skip the object from now on, but Refs to it stay valid until the flush. Queuing it
    // twice is harmless, since the second Ref reads none by then.
    object->destroyRequested_ = true;
    pendingObjects_.emplace_back(object);
}

void Scene::QueueDestroy(Component* component) {
    BumpSceneRevision();
    component->destroyRequested_ = true;
    pendingComponents_.emplace_back(component);
}

void Scene::FlushDestroyed() {
    // Repeats because destroy hooks may queue more; each round handles components before objects.
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        auto components = std::move(pendingComponents_);
        pendingComponents_.clear();
        for (auto& ref : components) {
            Component* c = ref.Get();
            if (!c)
                continue;
            c->FireDisable();
            if (c->created_)
                c->OnDestroy();
            UnregisterComponent(c);
            Object* o = c->object_;
            auto& list = o->components_;
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == c) {
                    // Moved out before the erase, so the component's destructor runs when the list
                    // no longer contains it.
                    auto owned = std::move(list[i]);
                    list.erase(list.begin() + i);
                    break;
                }
        }
        auto objects = std::move(pendingObjects_);
        pendingObjects_.clear();
        for (auto& ref : objects)
            if (Object* o = ref.Get())
                Object::DestroyImmediate(o);
    }
}

void Scene::Clear() {
    // Sequences stop first, so none is left suspended over objects that are about to go.
    for (auto& s : sequences_)
        StopSequence(s);
    sequences_.clear();
    // Looks up the last root afresh each time, since hooks may change the list; DestroyImmediate
    // detaches the root, which shortens it.
    while (!roots_.empty())
        Object::DestroyImmediate(roots_.back().get());
    pendingObjects_.clear();
    pendingComponents_.clear();
    pendingStart_.clear();
    components_.clear();
    nullComponents_ = 0;
    for (const auto& hook : ClearHooks())
        hook();
}

std::vector<std::function<void()>>& Scene::ClearHooks() {
    // Hooks are added while static objects are made, in any order: the list is made on first use.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// The list is shared by all scenes, so a hook runs at the end of every Clear, including the one in
// the destructor.
void Scene::AddClearHook(std::function<void()> hook) {
    ClearHooks().push_back(std::move(hook));
}

} // namespace corvane
