#pragma once
// A scene object: a named node of the scene tree with an active flag, a transform, ordered
// children and components. Objects are owned by their parent (or by the scene for roots) and
// live until they are destroyed; destruction is carried out at the end of the frame, or at once
// with DestroyImmediate. Sibling order is drawing order for the GUI.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Component;
class Scene;

class Object : public Referable {
public:
    explicit Object(std::string name = "Object");
    ~Object() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    /// The object's own flag; it runs only when it and every ancestor are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Fires enabled/disabled hooks on the components whose state changes.
    void SetActive(bool active);

    /// Sets the flag of an object that is not in a scene yet (no hooks can run then).
    void SetActiveFlag(bool active);

    Object* Parent() const { return parent_; }
    /// Adds a tree as the last child; in a scene its components' created hooks run.
    Object* AdoptChild(std::unique_ptr<Object> child);
    /// Moves this object under `parent` (nullptr: a scene root of the same scene) as its last
    /// child.
    void SetParent(Object* parent);
    const std::vector<std::unique_ptr<Object>>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Object* Child(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    /// Index among its siblings (roots: among the scene's roots).
    int SiblingIndex() const;
    /// Moves to `index` among its siblings, clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    /// Finds a descendant by a path of names separated by '/' ("Panel/Name"); ".." goes up.
    /// Inactive objects are found too. Returns nullptr when any step does not exist.
    Object* Find(std::string_view path) const;
    /// The path from the scene root ("/Root/Panel/Name").
    std::string Path() const;
    /// The path from `from` to this object, for dumping references ("Panel/Name", "../Other").
    std::string RelativePathFrom(const Object* from) const;

    // Transform: a local position and scale relative to the parent.
    Vec3 localPosition{};
    Vec3 localScale{1, 1, 1};
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 world);
    Vec3 WorldScale() const;

    /// Adds a component of type T; its created hook runs at once when the object is in a scene.
    template <class T, class... Args> T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    /// Takes ownership of an already made component (the template loader uses this).
    Component* Attach(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    /// The first component of type T on this object, or nullptr.
    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroyed())
                return t;
        return nullptr;
    }
    /// The first T on this object or a descendant (depth first, in sibling order).
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_)
            return nullptr;
        if (auto* t = GetComponent<T>())
            return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    /// Every T on this object and its descendants, depth first.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// The first T on this object or an ancestor.
    template <class T> T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>())
                return t;
        return nullptr;
    }

    Scene* GetScene() const { return scene_; }
    bool IsDestroyed() const { return destroyRequested_ || !IsAlive(); }

    /// Asks for destruction at the end of the frame (children and components go with it).
    static void Destroy(Object* object);
    /// Destroys at once: hooks run now and every Ref reads none on return.
    static void DestroyImmediate(Object* object);

private:
    friend class Scene;
    friend class Component;

    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_)
            return;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroyed())
                out.push_back(t);
        for (auto& child : children_)
            child->CollectInChildren<T>(out, includeInactive);
    }

    void JoinScene(Scene* scene);
    void RefreshActive(bool parentActive);
    std::vector<std::unique_ptr<Object>>& SiblingList() const;
    std::unique_ptr<Object> Detach();
    void RunDestroyHooks();

    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    Object* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace corvane
