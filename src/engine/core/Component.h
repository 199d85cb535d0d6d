#pragma once
// A component: behaviour attached to an object. The scene calls its hooks in a fixed order:
// OnCreate once when it enters a scene (fields loaded, references resolved), OnEnable each time
// it starts running, OnStart once before its first OnUpdate, OnUpdate every frame while it runs,
// OnDisable when it stops running, OnDestroy once when destruction is carried out. A component
// runs while it is enabled and its object is active in the hierarchy. Sequences started on a
// component stop when it stops running or is destroyed.

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace corvane {

class Object;
class Scene;
class FieldVisitor;

class Component : public Referable {
public:
    Component() = default;
    ~Component() override = default;

    Object* GetObject() const { return object_; }
    Scene* GetScene() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Sets the flag of a component that is not in a scene yet (no hooks can run then).
    void SetEnabledFlag(bool enabled);
    /// Enabled, on an object active in the hierarchy, and not destroyed.
    bool IsRunning() const;
    bool IsDestroyed() const { return destroyRequested_ || !IsAlive(); }

    /// Declares the authored fields once: the same call loads them from a template and dumps
    /// them. Subclasses call their base first.
    virtual void Fields(FieldVisitor&) {}
    /// The registered type name ("Image", "Text"); empty for unregistered types.
    const std::string& TypeName() const { return typeName_; }

    /// Starts a sequence owned by this component: it runs at once up to its first wait and is
    /// resumed once per frame after that; it stops when this component stops running.
    SequenceHandle StartSequence(Sequence sequence);
    /// Stops every sequence this component owns.
    void StopAllSequences();

    /// Asks for destruction of this component alone at the end of the frame.
    static void Destroy(Component* component);

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    // Most components do nothing each frame, and the scene calls this on every running one: once
    // a component's own update has turned out to be this one, the scene leaves it out of the
    // frame (Scene::Step). Private, so that no override can call it and be taken for a component
    // whose update does nothing.
    virtual void OnUpdate() { updates_ = false; }

    friend class Object;
    friend class Scene;
    friend class ComponentRegistry;

    void FireEnable();
    void FireDisable();

    Object* object_ = nullptr;
    std::string typeName_;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool running_ = false; // whether OnEnable has fired without a matching OnDisable
    bool destroyRequested_ = false;
    bool updates_ = true; // false once OnUpdate has been found to be the one that does nothing
    size_t sceneIndex_ = 0;
};

template <class T> Ref<T> MakeRef(T* target) {
    return Ref<T>(target);
}

namespace detail {
// Looking components up by type is on every hot path of the GUI, and a dynamic_cast that fails
// compares type names along the whole class hierarchy. For one most-derived type the way from
// its Component part to its T part never changes, so each thread remembers, per target type,
// the answer for every dynamic type it has asked about (an open-addressed table that grows).
struct CastAnswer {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool hit = false;
};

class CastMemo {
public:
    const CastAnswer* Find(const std::type_info* type) const {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = Home(type);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].type == type)
                return &slots_[i];
            if (!slots_[i].type)
                return nullptr;
        }
    }
    void Add(const CastAnswer& answer) {
        if ((count_ + 1) * 2 > slots_.size()) {
            std::vector<CastAnswer> old = std::move(slots_);
            slots_.assign(old.empty() ? 16 : old.size() * 2, CastAnswer{});
            count_ = 0;
            for (const CastAnswer& a : old)
                if (a.type)
                    Place(a);
        }
        Place(answer);
    }

private:
    std::size_t Home(const std::type_info* type) const {
        auto bits = reinterpret_cast<std::uintptr_t>(type);
        return std::size_t((bits >> 3) * 0x9E3779B97F4A7C15ull >> 32) & (slots_.size() - 1);
    }
    void Place(const CastAnswer& answer) {
        std::size_t i = Home(answer.type);
        while (slots_[i].type)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = answer;
        ++count_;
    }

    std::vector<CastAnswer> slots_;
    std::size_t count_ = 0;
};

// A new memo, kept until the program ends.
CastMemo& NewCastMemo();

template <class T> CastMemo& CastMemoFor() {
    // A pointer, not the memo: a thread_local with a destructor registers it on first use under
    // the dynamic loader's lock, which a library being opened on another thread holds for tens
    // of milliseconds, and the scene would wait that long on its first cast to each type.
    thread_local CastMemo* memo = nullptr;
    if (!memo)
        memo = &NewCastMemo();
    return *memo;
}
} // namespace detail

/// dynamic_cast<T*>(c), remembered per dynamic type of `c`.
template <class T> T* ComponentCast(Component* c) {
    if (!c)
        return nullptr;
    const std::type_info* type = &typeid(*c);
    detail::CastMemo& memo = detail::CastMemoFor<T>();
    char* base = reinterpret_cast<char*>(c);
    if (const detail::CastAnswer* known = memo.Find(type))
        return known->hit ? reinterpret_cast<T*>(base + known->offset) : nullptr;
    T* cast = dynamic_cast<T*>(c);
    std::ptrdiff_t offset =
        cast ? reinterpret_cast<char*>(const_cast<std::remove_cv_t<T>*>(cast)) - base : 0;
    memo.Add({type, offset, cast != nullptr});
    return cast;
}

} // namespace corvane
