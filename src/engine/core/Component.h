#pragma once
// A component: behaviour attached to an object. The scene calls its hooks in a fixed order:
// OnCreate once when it enters a scene (fields loaded, references resolved), OnEnable each time
// it starts running, OnStart once before its first OnUpdate, OnUpdate every frame while it runs,
// OnDisable when it stops running, OnDestroy once when destruction is carried out. A component
// runs while it is enabled and its object is active in the hierarchy. Sequences started on a
// component stop when it stops running or is destroyed.

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>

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
    void SetEnabledFlag(bool enabled) { enabled_ = enabled; }
    /// Enabled, on an object active in the hierarchy, and not destroyed.
    bool IsRunning() const;
    bool IsDestroyed() const { return destroyRequested_ || !IsAlive(); }

    /// Declares the authored fields once: the same call loads them from a template and dumps
    /// them. Subclasses call their base first.
    virtual void Fields(FieldVisitor&) {}
    /// The registered type name ("Image", "DialogueGUI"); empty for unregistered types.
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
    virtual void OnUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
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
    size_t sceneIndex_ = 0;
};

template <class T> Ref<T> MakeRef(T* target) { return Ref<T>(target); }

} // namespace corvane
