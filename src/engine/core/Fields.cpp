/*
 * Reads JSON values into declared fields, checking kinds and ranges, and reports a fault with its
 * JSON pointer. A load visitor finds each declared key, marks its value as consumed and hands it
 * to the matching LoadValue; Finish then looks for keys left over, so it has to come after the
 * declarations. References are only queued here, with callbacks that set them later. Fail throws,
 * so fields read before a fault keep their new values.
 */
#include "engine/core/Fields.h"
#include "engine/core/SceneRevision.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <limits>

namespace corvane {

using nlohmann::json;

// Falls back to the mangled name when demangling fails, and otherwise drops the namespace:
// "corvane::Text" becomes "Text".
std::string ReadableTypeName(const char* mangled) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && readable ? readable : mangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free, which also
    // accepts null.
    std::free(readable);
    if (auto colon = out.rfind("::"); colon != std::string::npos)
        out = out.substr(colon + 2);
    return out;
}

std::string FieldPlace::Pointer() const {
    // A list's place supplies the prefix, recursively: index 1 of the list under "points" in
    // record "/components/0" gives "/components/0/points/1". Only pointers are held, so the
    // record, key and list place must outlive this one.
    if (list_)
        return list_->Pointer() + "/" + std::to_string(index_);
    return *record_ + "/" + key_;
}

// file_ and pointer_ keep their default initialisers, which point at this visitor's own strings; a
// copied visitor would point into the one it was copied from.
FieldVisitor::FieldVisitor(const json& source, std::string file, std::string pointer,
                           Object* origin, std::vector<PendingReference>* references)
    : mode_(Mode::Load), source_(&source), ownFile_(std::move(file)),
      ownPointer_(std::move(pointer)), origin_(origin), references_(references) {
    // Loaded values may move or hide what the pointer is over.
    BumpSceneRevision();
}

FieldVisitor::FieldVisitor(const json& source, const std::string& file, const std::string& pointer,
                           Object* origin, std::vector<PendingReference>* references, Borrowing)
    : mode_(Mode::Load), source_(&source), file_(&file), pointer_(&pointer), origin_(origin),
      references_(references) {
    BumpSceneRevision();
}

const json* FieldVisitor::Find(const char* key) const {
    // A source that is not an object has no fields to find, so declared fields keep their values.
    if (!source_->is_object())
        return nullptr;
    const auto& entries = source_->get_ref<const json::object_t&>();
    const std::string_view wanted(key);
    if (entries.size() > 16) {
        auto it = entries.find(wanted);
        return it == entries.end() ? nullptr : &it->second;
    }
    for (const auto& [name, value] : entries)
        if (name.size() == wanted.size() && name == wanted)
            return &value;
    return nullptr;
}

FieldVisitor::FieldVisitor(json& target, Object* origin)
    : mode_(Mode::Dump), target_(&target), origin_(origin) {}

void FieldVisitor::Finish() const {
    if (mode_ != Mode::Load)
        return;
    // Consume counts a value once even if its key is declared twice, so equal counts mean that
    // nothing is left over and the scan can be skipped.
    if (consumedCount_ == source_->size())
        return;
    for (auto& item : source_->items()) {
        bool read = false;
        // Compares addresses, not contents: two keys holding equal values are still told apart.
        // This relies on the source staying unmodified while it is read.
        for (size_t i = 0; i < consumedCount_ && !read; ++i)
            read = Consumed(i) == &item.value();
        if (!read)
            Fail(*pointer_ + "/" + item.key(), "unknown field '" + item.key() + "'");
    }
}

static const char* KindOf(const json& j) {
    switch (j.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "a list";
    case json::value_t::object:
        return "an object";
    default:
        return "a number";
    }
}

void FieldVisitor::LoadValue(const json& j, bool& v, const FieldPlace& at) {
    if (!j.is_boolean())
        Fail(at.Pointer(), std::string("expected a boolean, found ") + KindOf(j));
    v = j.get<bool>();
}

void FieldVisitor::LoadValue(const json& j, int& v, const FieldPlace& at) {
    if (j.is_number_integer()) {
        auto raw = j.get<int64_t>();
        if (raw < std::numeric_limits<int>::min() || raw > std::numeric_limits<int>::max())
            Fail(at.Pointer(), "integer out of range");
        v = int(raw);
        return;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Whole floats are accepted, so 3.0 loads as 3 while 3.5 fails. The bound keeps the cast
        // to int defined.
        if (std::floor(d) == d && std::abs(d) < 2147483648.0) {
            v = int(d);
            return;
        }
    }
    Fail(at.Pointer(), std::string("expected an integer, found ") + KindOf(j));
}

void FieldVisitor::LoadValue(const json& j, float& v, const FieldPlace& at) {
    // Integers count as numbers, so 2 loads as 2.0, but booleans do not.
    if (!j.is_number())
        Fail(at.Pointer(), std::string("expected a number, found ") + KindOf(j));
    v = j.get<float>();
}

void FieldVisitor::LoadValue(const json& j, double& v, const FieldPlace& at) {
    if (!j.is_number())
        Fail(at.Pointer(), std::string("expected a number, found ") + KindOf(j));
    v = j.get<double>();
}

void FieldVisitor::LoadValue(const json& j, std::string& v, const FieldPlace& at) {
    if (!j.is_string())
        Fail(at.Pointer(), std::string("expected a string, found ") + KindOf(j));
    v = j.get<std::string>();
}

static bool ParseHexColour(const std::string& text, Colour& out) {
    if (text.empty() || text[0] != '#')
        return false;
    std::string hex = text.substr(1);
    // Checked up front because std::stoi throws when it finds no digit to convert.
    for (char ch : hex)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    // Dividing by 15 makes a short digit equal to its doubled form: "8" gives 8/15 and "88" gives
    // 136/255, both about 0.533.
    auto nibble = [&](size_t i) { return float(std::stoi(hex.substr(i, 1), nullptr, 16)) / 15.0f; };
    auto byte = [&](size_t i) { return float(std::stoi(hex.substr(i, 2), nullptr, 16)) / 255.0f; };
    switch (hex.size()) {
    case 3:
        out = {nibble(0), nibble(1), nibble(2), 1};
        return true;
    case 4:
        out = {nibble(0), nibble(1), nibble(2), nibble(3)};
        return true;
    case 6:
        out = {byte(0), byte(2), byte(4), 1};
        return true;
    case 8:
        out = {byte(0), byte(2), byte(4), byte(6)};
        return true;
    default:
        return false;
    }
}

void FieldVisitor::LoadValue(const json& j, Colour& v, const FieldPlace& at) {
    if (j.is_string()) {
        if (!ParseHexColour(j.get<std::string>(), v))
            Fail(at.Pointer(), "expected a colour as #RGB, #RGBA, #RRGGBB or #RRGGBBAA");
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        Fail(at.Pointer(),
             "expected a colour: [r, g, b] or [r, g, b, a] from 0 to 1, or a #hex text");
    // Alpha stays 1 when the list has three entries.
    float parts[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            Fail(at.Pointer() + "/" + std::to_string(i), "expected a number from 0 to 1");
        // Components are fractions, not bytes: [255, 0, 0] fails at index 0. The field is assigned
        // only after the whole list has passed.
        parts[i] = j[i].get<float>();
        if (parts[i] < 0 || parts[i] > 1)
            Fail(at.Pointer() + "/" + std::to_string(i), "colour component outside 0 to 1");
    }
    v = {parts[0], parts[1], parts[2], parts[3]};
}

template <size_t N>
static void LoadFloats(const FieldVisitor& f, const json& j, float* out, const FieldPlace& at,
                       size_t minimum) {
    // `out` must hold N floats. Entries past the end of a shorter list keep what the caller put
    // there.
    if (!j.is_array() || j.size() < minimum || j.size() > N)
        f.Fail(at.Pointer(), "expected a list of " + std::to_string(minimum) +
                                 (minimum == N ? "" : " to " + std::to_string(N)) + " numbers");
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            f.Fail(at.Pointer() + "/" + std::to_string(i), "expected a number");
        out[i] = j[i].get<float>();
    }
}

void FieldVisitor::LoadValue(const json& j, Vec2& v, const FieldPlace& at) {
    float xy[2] = {0, 0};
    LoadFloats<2>(*this, j, xy, at, 2);
    v = {xy[0], xy[1]};
}

void FieldVisitor::LoadValue(const json& j, Vec3& v, const FieldPlace& at) {
    float xyz[3] = {0, 0, 0};
    // Two numbers are enough: [4, 5] loads as {4, 5, 0}, with z taken from the initialiser above.
    LoadFloats<3>(*this, j, xyz, at, 2);
    v = {xyz[0], xyz[1], xyz[2]};
}

void FieldVisitor::LoadValue(const json& j, AssetPath& v, const FieldPlace& at) {
    // Null empties the path, unlike a missing key, which leaves the field as it was.
    if (j.is_null()) {
        v.path.clear();
        return;
    }
    if (!j.is_string())
        Fail(at.Pointer(), std::string("expected a resource path, found ") + KindOf(j));
    v.path = j.get<std::string>();
}

void FieldVisitor::LoadReference(const json& j, const FieldPlace& at, const std::string& wanted,
                                 std::function<bool(Object*)> bind, std::function<void()> clear) {
    // Clearing comes before the check for references_, so an empty reference loads even where no
    // list was supplied.
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        clear();
        return;
    }
    if (!j.is_string())
        Fail(at.Pointer(), std::string("expected a path inside the template, found ") + KindOf(j));
    if (!references_)
        Fail(at.Pointer(), "references cannot be resolved here");
    // The pointer is spelt out now because the place refers to data that may be gone when the
    // reference is resolved. `bind` holds the address of the Ref being loaded, so that Ref must
    // not move or be destroyed before then.
    references_->push_back({j.get<std::string>(), at.Pointer(), origin_, std::move(bind), wanted});
}

json FieldVisitor::DumpObjectPath(const Object* target) const {
    // Becomes JSON null, which LoadReference reads back as a cleared reference.
    if (!target)
        return nullptr;
    // Without an origin there is nothing to be relative to, so Path() is used.
    return origin_ ? target->RelativePathFrom(origin_) : target->Path();
}

} // namespace corvane
