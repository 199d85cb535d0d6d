#pragma once
// Weak references to scene objects and components. Every object and component owns a small
// lifetime token; a Ref shares the token, so once its target is destroyed the Ref reads as none
// everywhere at once, however many copies exist. This is what the game's static `instance`
// fields are made of.

#include <memory>

namespace corvane {

/// Shared between a target and the refs that point at it; `alive` drops to false on destruction.
struct Lifetime {
    bool alive = true;
};

/// Base of everything a Ref can point at.
class Referable {
public:
    Referable() : lifetime_(std::make_shared<Lifetime>()) {}
    Referable(const Referable&) = delete;
    Referable& operator=(const Referable&) = delete;
    virtual ~Referable() { lifetime_->alive = false; }

    /// True until the target is destroyed (before its memory goes away).
    bool IsAlive() const { return lifetime_->alive; }
    const std::shared_ptr<Lifetime>& LifetimeToken() const { return lifetime_; }

protected:
    /// Called by the scene when destruction is carried out, so refs read none from then on.
    void MarkDead() { lifetime_->alive = false; }

private:
    std::shared_ptr<Lifetime> lifetime_;
};

/// A weak reference to T (an Object, a Component, or a subclass of either).
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    void Reset(T* target = nullptr) {
        ptr_ = target;
        token_ = target ? static_cast<const Referable*>(target)->LifetimeToken() : nullptr;
    }

    /// The target, or nullptr once it has been destroyed (or when never set).
    T* Get() const { return (token_ && token_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Lifetime> token_;
};

} // namespace corvane
