#pragma once
// Authored fields. A component (or a plain record inside one) declares its fields once:
//
//     void Fields(FieldVisitor& f) override {
//         Base::Fields(f);
//         f("speed", speed);
//         f("nameplate", nameplate);   // Ref<Text>: a path inside the same template
//         f("portrait", portraitPath); // AssetPath: a resource path
//     }
//
// The same declaration loads the fields from a template (FieldVisitor in Load mode) and dumps
// them for inspection (Dump mode). Kinds: bool, int, float, double, string, Colour, Vec2, Vec3,
// AssetPath, enums (by number), lists (std::vector), records (any type with a Fields method) and
// references to objects or components of the same template (Ref<T>). A field missing from the
// template keeps the value the constructor gave it; a key the declaration does not know, or a
// value of the wrong kind, is a content error naming the file and the JSON pointer.

#include "engine/core/Colour.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/services/ContentError.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace corvane {

class Object;

/// A resource path authored in a field (e.g. "Sprites/Maid/Happy"); resolved by whoever uses it.
struct AssetPath {
    std::string path;
    bool Empty() const { return path.empty(); }
    friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

/// A reference waiting for its template to be complete before it can be resolved.
struct PendingReference {
    std::string path;    // as authored
    std::string pointer; // where it was authored, for errors
    Object* origin = nullptr;
    std::function<bool(Object*)> bind; // sets the Ref; false when the target lacks the component
    std::string wanted;                // what the Ref points at, for errors
};

/// Where a value being loaded sits: the JSON pointer of its record and the key (or the place of
/// its list and its index). Templates are built often and mostly without fault, so the pointer
/// is spelt out only when an error names it.
class FieldPlace {
public:
    FieldPlace(const std::string& record, const char* key) : record_(&record), key_(key) {}
    FieldPlace(const FieldPlace& list, size_t index) : list_(&list), index_(index) {}
    /// The JSON pointer ("/components/0/colour/2").
    std::string Pointer() const;

private:
    const std::string* record_ = nullptr;
    const char* key_ = nullptr;
    const FieldPlace* list_ = nullptr;
    size_t index_ = 0;
};

class FieldVisitor;

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
};

class FieldVisitor {
public:
    enum class Mode { Load, Dump };

    /// Load mode: reads from `source`; unknown keys are errors once Finish() is called.
    FieldVisitor(const nlohmann::json& source, std::string file, std::string pointer,
                 Object* origin, std::vector<PendingReference>* references);
    /// Load mode for a caller that keeps `file` and `pointer` alive and unchanged for as long
    /// as the visitor is used (the template builder): neither is copied.
    struct Borrowing {};
    FieldVisitor(const nlohmann::json& source, const std::string& file, const std::string& pointer,
                 Object* origin, std::vector<PendingReference>* references, Borrowing);
    /// Dump mode: writes into `target`.
    FieldVisitor(nlohmann::json& target, Object* origin);
    FieldVisitor(const FieldVisitor&) = delete;
    FieldVisitor& operator=(const FieldVisitor&) = delete;

    Mode GetMode() const { return mode_; }
    /// Load mode: the JSON pointer of the record being read, for errors found after reading.
    const std::string& Pointer() const { return *pointer_; }
    bool Loading() const { return mode_ == Mode::Load; }

    /// Keys that the caller handles itself and that are not fields ("type", "enabled").
    void Ignore(const char* key) {
        if (mode_ == Mode::Load)
            if (const nlohmann::json* found = Find(key))
                Consume(found);
    }

    template <class T> void operator()(const char* name, T& value) {
        if (mode_ == Mode::Load) {
            const nlohmann::json* found = Find(name);
            if (!found)
                return;
            Consume(found);
            Load(*found, value, FieldPlace(*pointer_, name));
        } else {
            (*target_)[name] = Dump(value);
        }
    }

    /// Throws a content error for the first key that no declaration consumed.
    void Finish() const;

    [[noreturn]] void Fail(const std::string& pointer, const std::string& message) const {
        throw ContentError(*file_, pointer, message);
    }

private:
    // The source's value under `key`, or nullptr. A record has a handful of keys, so they are
    // compared by length first rather than looked up through the map's string comparisons.
    const nlohmann::json* Find(const char* key) const;

    // Only keys present in the source matter to Finish(), so the visitor remembers which of the
    // source's values a declaration read: a handful per record, cheaper than a set of names, and
    // held in place up to a dozen.
    void Consume(const nlohmann::json* value) {
        for (size_t i = 0; i < consumedCount_; ++i)
            if (Consumed(i) == value)
                return;
        if (consumedCount_ < INLINE_CONSUMED)
            consumedInline_[consumedCount_] = value;
        else
            consumedMore_.push_back(value);
        ++consumedCount_;
    }
    const nlohmann::json* Consumed(size_t i) const {
        return i < INLINE_CONSUMED ? consumedInline_[i] : consumedMore_[i - INLINE_CONSUMED];
    }

    template <class T> void Load(const nlohmann::json& j, T& value, const FieldPlace& at);
    template <class T> nlohmann::json Dump(const T& value);

    void LoadValue(const nlohmann::json& j, bool& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, int& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, float& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, double& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, std::string& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, Colour& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, Vec2& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, Vec3& v, const FieldPlace& at);
    void LoadValue(const nlohmann::json& j, AssetPath& v, const FieldPlace& at);
    void LoadReference(const nlohmann::json& j, const FieldPlace& at, const std::string& wanted,
                       std::function<bool(Object*)> bind, std::function<void()> clear);

    static nlohmann::json DumpValue(bool v) { return v; }
    static nlohmann::json DumpValue(int v) { return v; }
    static nlohmann::json DumpValue(float v) { return v; }
    static nlohmann::json DumpValue(double v) { return v; }
    static nlohmann::json DumpValue(const std::string& v) { return v; }
    static nlohmann::json DumpValue(const Colour& v) { return {v.r, v.g, v.b, v.a}; }
    static nlohmann::json DumpValue(const Vec2& v) { return {v.x, v.y}; }
    static nlohmann::json DumpValue(const Vec3& v) { return {v.x, v.y, v.z}; }
    static nlohmann::json DumpValue(const AssetPath& v) { return v.path; }
    nlohmann::json DumpObjectPath(const Object* target) const;

    Mode mode_;
    const nlohmann::json* source_ = nullptr;
    nlohmann::json* target_ = nullptr;
    std::string ownFile_, ownPointer_; // when not borrowed
    const std::string* file_ = &ownFile_;
    const std::string* pointer_ = &ownPointer_;
    Object* origin_ = nullptr;
    std::vector<PendingReference>* references_ = nullptr;
    static constexpr size_t INLINE_CONSUMED = 12;
    const nlohmann::json* consumedInline_[INLINE_CONSUMED];
    std::vector<const nlohmann::json*> consumedMore_;
    size_t consumedCount_ = 0;

    template <class T> friend struct RefTraits;
};

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

inline Object* AsObject(Object* o) {
    return o;
}
inline Object* AsObject(Component* c) {
    return c->GetObject();
}
std::string ReadableTypeName(const char* mangled);

/// Binds a loaded reference path to Ref<T>: the object itself, or the first T on the object.
template <class T> bool BindRef(Ref<T>& ref, Object* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
        auto* t = dynamic_cast<T*>(target);
        if (!t)
            return false;
        ref.Reset(t);
    } else {
        T* c = target->GetComponent<T>();
        if (!c)
            return false;
        ref.Reset(c);
    }
    return true;
}

template <class T>
void FieldVisitor::Load(const nlohmann::json& j, T& value, const FieldPlace& at) {
    if constexpr (IsVector<T>::value) {
        if (!j.is_array())
            Fail(at.Pointer(), "expected a list");
        value.clear();
        value.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            Load(j[i], value[i], FieldPlace(at, i));
    } else if constexpr (IsRef<T>::value) {
        using Target = typename std::remove_reference_t<decltype(*value.Get())>;
        T* slot = &value;
        // Demangling is slow and the name only differs per type.
        static const std::string wanted = ReadableTypeName(typeid(Target).name());
        LoadReference(
            j, at, wanted, [slot](Object* o) { return BindRef<Target>(*slot, o); },
            [slot] { slot->Reset(); });
    } else if constexpr (std::is_enum_v<T>) {
        int raw = 0;
        LoadValue(j, raw, at);
        value = static_cast<T>(raw);
    } else if constexpr (HasFields<T>) {
        if (!j.is_object())
            Fail(at.Pointer(), "expected an object");
        const std::string pointer = at.Pointer();
        FieldVisitor inner(j, *file_, pointer, origin_, references_, Borrowing{});
        value.Fields(inner);
        inner.Finish();
    } else {
        LoadValue(j, value, at);
    }
}

template <class T> nlohmann::json FieldVisitor::Dump(const T& value) {
    if constexpr (IsVector<T>::value) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : value)
            list.push_back(Dump(item));
        return list;
    } else if constexpr (IsRef<T>::value) {
        auto* target = value.Get();
        if (!target)
            return nullptr;
        return DumpObjectPath(AsObject(target));
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<int>(value);
    } else if constexpr (HasFields<T>) {
        nlohmann::json out = nlohmann::json::object();
        FieldVisitor inner(out, origin_);
        const_cast<T&>(value).Fields(inner);
        return out;
    } else {
        return DumpValue(value);
    }
}

} // namespace corvane
