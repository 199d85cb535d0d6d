#pragma once
// A count of the changes that can alter which GUI element lies under a still pointer: objects
// joining, leaving, moving in or being activated in the tree, components attached, enabled or
// started and stopped, rectangles changed, fields loaded, and the flags that let graphics catch
// the pointer. Hit testing compares it (with the transforms, which are plain fields) to skip a
// search whose answer cannot have changed since the last frame.

#include <atomic>
#include <cstdint>

namespace corvane {

inline std::atomic<std::uint64_t> sceneRevision{0};

inline void BumpSceneRevision() {
    sceneRevision.fetch_add(1, std::memory_order_relaxed);
}

inline std::uint64_t SceneRevision() {
    return sceneRevision.load(std::memory_order_relaxed);
}

} // namespace corvane
