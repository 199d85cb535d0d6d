/*
 * Moves components in and out of the running state, while their scene holds the queued starts,
 * sequences and destruction requests. FireEnable and FireDisable both test running_ first, which
 * pairs the OnEnable and OnDisable hooks however often they are called.
 */
#include "engine/core/Component.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneRevision.h"

#include <deque>
#include <mutex>

namespace corvane {

namespace detail {
CastMemo& NewCastMemo() {
    // Every thread's memos, for as long as the program runs: a thread keeps one per type it
    // casts to, a few hundred bytes each, and only the scene's thread casts often.
    static std::mutex guard;
    // A deque keeps references to earlier elements valid as it grows, and threads hold pointers to
    // their memos.
    static std::deque<CastMemo> memos;
    std::lock_guard lock(guard);
    return memos.emplace_back();
}
} // namespace detail

Scene* Component::GetScene() const {
    return object_ ? object_->GetScene() : nullptr;
}

bool Component::IsRunning() const {
    // running_ stays set until FireDisable, even once destruction has been requested.
    return running_ && !IsDestroyed();
}

void Component::SetEnabledFlag(bool enabled) {
    if (enabled_ != enabled)
        BumpSceneRevision();
    enabled_ = enabled;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    // Must precede FireEnable, which returns early while enabled_ is false.
    enabled_ = enabled;
    BumpSceneRevision();
    if (enabled)
        FireEnable();
    else
        FireDisable();
}

void Component::FireEnable() {
    if (running_ || !enabled_ || !created_ || IsDestroyed() || !object_ ||
        !object_->ActiveInHierarchy() || !object_->GetScene())
        return;
    // Set before the hook, so a nested FireEnable from OnEnable returns at once.
    running_ = true;
    BumpSceneRevision();
    if (!started_)
        object_->GetScene()->QueueStart(this);
    OnEnable();
}

void Component::FireDisable() {
    if (!running_)
        return;
    running_ = false;
    BumpSceneRevision();
    if (Scene* scene = GetScene())
        scene->StopSequencesOf(this);
    OnDisable();
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    // Without a scene the sequence is dropped unrun and the handle is empty.
    Scene* scene = GetScene();
    if (!scene)
        return {};
    return SequenceHandle(scene->Launch(std::move(sequence), this, true));
}

void Component::StopAllSequences() {
    if (Scene* scene = GetScene())
        scene->StopSequencesOf(this);
}

void Component::Destroy(Component* component) {
    if (!component || component->IsDestroyed())
        return;
    if (Scene* scene = component->GetScene())
        scene->QueueDestroy(component);
}

} // namespace corvane
