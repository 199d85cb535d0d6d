/*
 * Keeps a tree of named nodes in which a parent, or the scene for roots, owns each node through a
 * unique_ptr in its sibling list. Reordering, reparenting and destruction all work on that list,
 * and moves between parents go through Detach. Activity is cached per node and pushed down by
 * RefreshActive, while world position and scale are worked out from the ancestors on each call.
 * Component hooks fire here only for objects that have a scene; a tree built outside one gets its
 * created hooks when Scene::Adopt takes it in.
 */
#include "engine/core/Object.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneRevision.h"

#include <algorithm>

namespace corvane {

Object::Object(std::string name) : name_(std::move(name)) {}

Object::~Object() {
    BumpSceneRevision();
    // Children and components go first, while this object is still whole for them to look at.
    children_.clear();
    components_.clear();
}

// Writes both flags without looking at the parent or children; Scene::Adopt works out
// activeInHierarchy_ again when the tree joins a scene.
void Object::SetActiveFlag(bool active) {
    BumpSceneRevision();
    activeSelf_ = activeInHierarchy_ = active;
}

void Object::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    BumpSceneRevision();
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // The children's state depends on this node only through activeInHierarchy_, so when it has
    // not changed the whole subtree can be skipped.
    if (now == activeInHierarchy_)
        return;
    activeInHierarchy_ = now;
    if (scene_) {
        // Loops by index because a hook may add components or children, and growing the vector
        // would invalidate iterators.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (now)
                c->FireEnable();
            else
                c->FireDisable();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->RefreshActive(now);
}

// Needs a parent or a scene: a root without a scene has no list, so callers rule that case out
// first.
std::vector<std::unique_ptr<Object>>& Object::SiblingList() const {
    if (parent_)
        return parent_->children_;
    return scene_->RootList();
}

int Object::SiblingIndex() const {
    if (!parent_ && !scene_)
        return 0;
    auto& list = SiblingList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return int(i);
    return 0;
}

void Object::SetSiblingIndex(int index) {
    if (!parent_ && !scene_)
        return;
    auto& list = SiblingList();
    int from = SiblingIndex();
    // The index is the final position, counted after removal. In A B C D, moving A to 2 leaves B C
    // D, then inserts at 2 to give B C A D.
    int to = std::clamp(index, 0, int(list.size()) - 1);
    if (from == to)
        return;
    BumpSceneRevision();
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
}

// Hands ownership to the caller, so dropping the result frees the object and its subtree. Returns
// nullptr when no list holds it, as for a tree its creator still owns.
std::unique_ptr<Object> Object::Detach() {
    if (!parent_ && !scene_)
        return nullptr;
    auto& list = SiblingList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) {
            BumpSceneRevision();
            auto self = std::move(list[i]);
            list.erase(list.begin() + i);
            parent_ = nullptr;
            return self;
        }
    }
    return nullptr;
}

void Object::SetParent(Object* parent) {
    if (parent == parent_ || parent == this)
        return;
    for (Object* p = parent; p; p = p->parent_)
        if (p == this)
            return; // would make a cycle
    Scene* scene = parent ? parent->scene_ : scene_;
    auto self = Detach();
    if (!self)
        return;
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(self));
    } else if (scene) {
        scene->RootList().push_back(std::move(self));
    }
    // Runs after the move, so hooks fire only if the new ancestors change the effective state, and
    // they see the new parent.
    RefreshActive(parent ? parent->activeInHierarchy_ : true);
}

// Empty steps and "." are skipped, so "A//B" equals "A/B" and an empty path gives this object.
// Among children with the same name the first one not marked for destruction wins, without
// backtracking if a later step fails.
Object* Object::Find(std::string_view path) const {
    const Object* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            at = at->parent_;
            if (!at)
                return nullptr;
            continue;
        }
        const Object* next = nullptr;
        for (auto& child : at->children_)
            if (child->name_ == step && !child->IsDestroyed()) {
                next = child.get();
                break;
            }
        if (!next)
            return nullptr;
        at = next;
    }
    return const_cast<Object*>(at);
}

std::string Object::Path() const {
    std::string path;
    for (const Object* o = this; o; o = o->parent_)
        path = "/" + o->name_ + path;
    return path;
}

std::string Object::RelativePathFrom(const Object* from) const {
    if (from == this)
        return ".";
    // Climb from `from` until we reach an ancestor of this object.
    std::string up;
    // Each failed climb adds one "../". From A/B to A/C, base B is no ancestor of C, so up becomes
    // "../"; base A is, so the result is "../C". When this object is itself the ancestor, down
    // stays empty and the last slash is cut, giving "..". With no common ancestor the full path is
    // returned.
    for (const Object* base = from; base; base = base->parent_) {
        std::vector<const Object*> chain;
        const Object* o = this;
        while (o && o != base) {
            chain.push_back(o);
            o = o->parent_;
        }
        if (o == base) {
            std::string down;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                down += (down.empty() ? "" : "/") + (*it)->name_;
            if (up.empty())
                return down;
            return down.empty() ? up.substr(0, up.size() - 1) : up + down;
        }
        up += "../";
    }
    return Path();
}

Vec3 Object::WorldScale() const {
    Vec3 s = localScale;
    for (const Object* p = parent_; p; p = p->parent_)
        s = s.Scaled(p->localScale);
    return s;
}

Vec3 Object::WorldPosition() const {
    if (!parent_)
        return localPosition;
    // A parent at x 10 with world scale 2 puts a child with local x 3 at 10 + 3 * 2 = 16.
    return parent_->WorldPosition() + localPosition.Scaled(parent_->WorldScale());
}

void Object::SetWorldPosition(Vec3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    Vec3 origin = parent_->WorldPosition();
    Vec3 scale = parent_->WorldScale();
    // Inverts WorldPosition. An axis the parent scales to zero has no inverse, so its local
    // coordinate becomes 0 rather than infinity or NaN.
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    Vec3 d = world - origin;
    localPosition = {div(d.x, scale.x), div(d.y, scale.y), div(d.z, scale.z)};
}

Component* Object::Attach(std::unique_ptr<Component> component) {
    BumpSceneRevision();
    Component* raw = component.get();
    raw->object_ = this;
    components_.push_back(std::move(component));
    // Without a scene created_ stays false, which is how Scene::Adopt later finds the components
    // that still need OnCreate.
    if (scene_) {
        scene_->RegisterComponent(raw);
        raw->created_ = true;
        raw->OnCreate();
        raw->FireEnable();
    }
    return raw;
}

Object* Object::AdoptChild(std::unique_ptr<Object> child) {
    BumpSceneRevision();
    if (scene_)
        return scene_->Adopt(std::move(child), this);
    Object* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    return raw;
}

// Registers the whole subtree and runs no hooks, so every component is in the scene's list before
// the first OnCreate.
void Object::JoinScene(Scene* scene) {
    scene_ = scene;
    for (auto& c : components_)
        scene->RegisterComponent(c.get());
    for (auto& child : children_) {
        child->parent_ = this;
        child->JoinScene(scene);
    }
}

void Object::RunDestroyHooks() {
    // Everything below stops running first, then learns it is destroyed, so no OnDestroy sees a
    // sibling that still runs.
    BumpSceneRevision();
    destroyRequested_ = true;
    std::vector<Object*> tree{this};
    // The list grows while it is walked, which gathers the tree breadth first, parents ahead of
    // children.
    for (size_t i = 0; i < tree.size(); ++i)
        for (auto& child : tree[i]->children_)
            tree.push_back(child.get());
    for (Object* o : tree)
        for (auto& c : o->components_)
            c->FireDisable();
    for (Object* o : tree)
        for (auto& c : o->components_)
            if (c->created_ && c->IsAlive()) {
                c->destroyRequested_ = true;
                c->OnDestroy();
            }
    // Refs go dead only after every OnDestroy has run, so those hooks can still reach the rest of
    // the tree through a Ref.
    for (Object* o : tree) {
        for (auto& c : o->components_) {
            if (o->scene_)
                o->scene_->UnregisterComponent(c.get());
            c->MarkDead();
        }
        o->destroyRequested_ = true;
        o->MarkDead();
    }
}

void Object::Destroy(Object* object) {
    if (!object || object->IsDestroyed())
        return;
    if (!object->scene_) {
        DestroyImmediate(object);
        return;
    }
    object->scene_->QueueDestroy(object);
}

void Object::DestroyImmediate(Object* object) {
    // Tests IsAlive rather than IsDestroyed: a queued object already counts as destroyed but still
    // has to pass through here when the scene flushes its queue.
    if (!object || !object->IsAlive())
        return;
    object->RunDestroyHooks();
    auto owned = object->Detach();
    // `owned` frees the tree here; a detached, parentless object is freed by its owner.
}

} // namespace corvane
