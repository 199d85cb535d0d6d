#pragma once
// Sequences: routines that run over several frames, written as C++20 coroutines returning
// Sequence. Inside one, `co_await WaitFrame()`, `co_await WaitSeconds(s)`,
// `co_await WaitUntil(pred)`, `co_await OtherSequence()` (runs it as a child with the same owner
// and goes on when it ends) or `co_await handle` (waits for an already running sequence).
//
// Timing at a fixed step: a sequence runs at once, when started, up to its first wait. Every
// later frame resumes each waiting sequence once, after the components' frame hooks. WaitFrame
// goes on in the next frame; WaitSeconds(s) in the first frame whose time has reached the time
// of the wait plus s (so never in the same frame, even for s = 0); WaitUntil tests its condition
// from the next frame on. When a child sequence ends, the sequence waiting on it goes on in the
// same frame; a child that ends without waiting costs no frame at all.
//
// Ownership: a sequence started on a component stops when that component stops running (disabled,
// object deactivated or destroyed); one started on the scene stops when the scene is cleared. A
// stopped sequence is destroyed without being resumed again, so it never touches a dead owner.

#include "engine/core/Ref.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

class Component;
class Scene;
class Sequence;
struct SequenceState;

/// The coroutine type of every routine that runs over several frames.
class Sequence {
public:
    struct promise_type {
        SequenceState* state = nullptr;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();

    bool Valid() const { return bool(handle_); }
    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a Sequence from inside another runs it as a child.
    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

enum class WaitKind { None, Frame, Seconds, Until, Sequence };

/// Scheduler bookkeeping of one running sequence; shared with its handles.
struct SequenceState {
    Sequence::Handle handle;
    Scene* scene = nullptr;
    std::weak_ptr<SequenceState> self;
    int64_t waitFrame = -1; // the frame in which the current wait began
    Ref<Component> owner;
    bool ownedByComponent = false;
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;
    std::function<bool()> condition;
    std::shared_ptr<SequenceState> awaited;
    std::vector<std::weak_ptr<SequenceState>> waiters;
    std::exception_ptr error;
    bool done = false;
    bool executing = false;
    bool stopRequested = false;
};

/// A caller's view of a running sequence: ask whether it still runs, stop it, or await it.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::shared_ptr<SequenceState> s) : state_(std::move(s)) {}

    /// True while the sequence has neither ended nor been stopped.
    bool IsRunning() const { return state_ && !state_->done && !state_->stopRequested; }
    /// Stops it; it is never resumed again. Harmless on an ended sequence or an empty handle.
    void Stop();
    explicit operator bool() const { return bool(state_); }
    bool operator==(const SequenceHandle& o) const { return state_ == o.state_; }

    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Sequence::Handle parent);
    void await_resume() const noexcept {}

    const std::shared_ptr<SequenceState>& State() const { return state_; }

private:
    std::shared_ptr<SequenceState> state_;
};

/// Goes on in the next frame.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Goes on in the first frame whose time is at least the time of the wait plus `seconds`.
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Tests `condition` once a frame from the next frame on and goes on when it holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

/// Tests `condition` from the next frame on and goes on when it no longer holds.
inline WaitUntil WaitWhile(std::function<bool()> condition) {
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

} // namespace corvane
