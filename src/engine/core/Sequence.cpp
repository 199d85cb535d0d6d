/*
 * Suspends a running sequence on one of its waits: each awaiter records in the sequence's shared
 * state what it waits for and in which frame the wait began, and the scene's scheduler goes by
 * that state. Waiting on another sequence links both ways: the waiter holds the awaited state
 * strongly, while the awaited one keeps only a weak entry back.
 */
#include "engine/core/Sequence.h"

#include "engine/core/Scene.h"

namespace corvane {

void Sequence::promise_type::unhandled_exception() {
    if (!state)
        throw;
    state->error = std::current_exception();
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (handle_)
            handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Sequence::~Sequence() {
    if (handle_)
        handle_.destroy();
}

bool Sequence::await_suspend(Handle parent) {
    SequenceState* ps = parent.promise().state;
    Component* owner = ps->ownedByComponent ? ps->owner.Get() : nullptr;
    auto child = ps->scene->Launch(std::move(*this), owner, ps->ownedByComponent);
    // A child that ended inside Launch returns false, so the parent goes on at once and no wait is
    // recorded.
    if (child->done)
        return false;
    ps->wait = WaitKind::Sequence;
    ps->awaited = child;
    ps->waitFrame = ps->scene->FrameCount();
    child->waiters.push_back(ps->self);
    return true;
}

void SequenceHandle::Stop() {
    if (state_ && state_->scene)
        state_->scene->StopSequence(state_);
}

void SequenceHandle::await_suspend(Sequence::Handle parent) {
    SequenceState* ps = parent.promise().state;
    ps->wait = WaitKind::Sequence;
    // await_ready lets only a running sequence get this far, so state_ is not null here.
    ps->awaited = state_;
    ps->waitFrame = ps->scene->FrameCount();
    state_->waiters.push_back(ps->self);
}

void WaitFrame::await_suspend(Sequence::Handle h) const {
    SequenceState* s = h.promise().state;
    s->wait = WaitKind::Frame;
    s->waitFrame = s->scene->FrameCount();
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    SequenceState* s = h.promise().state;
    s->wait = WaitKind::Seconds;
    s->resumeAt = s->scene->Time() + seconds;
    s->waitFrame = s->scene->FrameCount();
}

void WaitUntil::await_suspend(Sequence::Handle h) {
    SequenceState* s = h.promise().state;
    s->wait = WaitKind::Until;
    s->condition = std::move(condition);
    s->waitFrame = s->scene->FrameCount();
}

} // namespace corvane
