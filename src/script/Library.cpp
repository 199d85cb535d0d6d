/*
 * Holds the functions a script can call, by name. The constructor wraps each built-in with `Make`
 * and stores it through `Add`; `Find` hands it out. Implementations index their arguments without
 * looking at the count, so a call must pass one value per declared parameter. The random functions
 * and `SetRandomSeed` work on one shared generator.
 */
#include "script/Library.h"

#include <algorithm>
#include <cmath>

namespace corvane::script {

namespace {

FunctionInfo Make(std::string name, std::vector<Type> parameters, Type returnType,
                  std::function<Value(const std::vector<Value>&)> implementation) {
    FunctionInfo info;
    info.name = std::move(name);
    info.parameters = std::move(parameters);
    info.returnType = returnType;
    info.implementation = std::move(implementation);
    return info;
}

bool IsInteger(float number) {
    return std::isfinite(number) && std::floor(number) == number;
}

} // namespace

Library::Library() : random(std::make_shared<std::mt19937>(std::random_device{}())) {
    const Type N = Type::Number, S = Type::String, B = Type::Bool, A = Type::Any;
    Add(Make("visited", {S}, B, [](const std::vector<Value>&) { return Value(false); }));
    Add(Make("visited_count", {S}, N, [](const std::vector<Value>&) { return Value(0); }));
    // The lambdas copy this pointer instead of capturing the library, so the generator lives as
    // long as any of them.
    auto rng = random;
    Add(Make("random", {}, N, [rng](const std::vector<Value>&) {
        return Value(std::uniform_real_distribution<float>(0.0f, 1.0f)(*rng));
    }));
    Add(Make("random_range", {N, N}, N, [rng](const std::vector<Value>& a) {
        float low = a[0].AsNumber(), high = a[1].AsNumber();
        if (!std::isfinite(low) || !std::isfinite(high))
            return Value(0.0f);
        if (high < low)
            std::swap(low, high);
        // Picks a whole number, both ends included: 1.5 and 4.2 give 2 to 4, a span of 2, and a
        // pick from 0 to 2 is added to 2. With no whole number between the bounds, as for 1.2 and
        // 1.8, the lower bound is returned.
        double lowInt = std::ceil(low), highInt = std::floor(high);
        if (highInt < lowInt)
            return Value(low);
        // Computed in `double`, since the distance between two large floats can overflow a
        // `float`.
        double span = highInt - lowInt;
        double pick = std::floor(std::uniform_real_distribution<double>(0.0, span + 1.0)(*rng));
        return Value(static_cast<float>(lowInt + std::min(pick, span)));
    }));
    Add(Make("dice", {N}, N, [rng](const std::vector<Value>& a) {
        float sides = std::floor(a[0].AsNumber());
        // Written as a negation so that NaN, which fails every comparison, also gives 1.
        if (!(sides >= 1.0f) || !std::isfinite(sides))
            return Value(1.0f);
        // For 6.7, `sides` is 6 and the pick 0 to 5, giving 1 to 6. The `min` below covers a draw
        // rounded up to `sides`.
        double pick = std::floor(std::uniform_real_distribution<double>(0.0, sides)(*rng));
        return Value(static_cast<float>(std::min<double>(pick, sides - 1) + 1));
    }));
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    Add(Make("round", {N}, N,
             [](const std::vector<Value>& a) { return Value(std::nearbyint(a[0].AsNumber())); }));
    Add(Make("round_places", {N, N}, N, [](const std::vector<Value>& a) {
        float places = std::floor(a[1].AsNumber());
        // Limits the places to 0 through 9: 12 and infinity become 9, while negative values and
        // NaN become 0.
        if (!std::isfinite(places) || places < 0 || places > 9)
            places = places > 9 ? 9 : 0;
        double scale = std::pow(10.0, places);
        return Value(static_cast<float>(std::nearbyint(a[0].AsNumber() * scale) / scale));
    }));
    Add(Make("floor", {N}, N,
             [](const std::vector<Value>& a) { return Value(std::floor(a[0].AsNumber())); }));
    Add(Make("ceil", {N}, N,
             [](const std::vector<Value>& a) { return Value(std::ceil(a[0].AsNumber())); }));
    Add(Make("inc", {N}, N, [](const std::vector<Value>& a) {
        float x = a[0].AsNumber();
        // Goes to the next whole number above: 3 gives 4, and so does 3.2.
        return Value(IsInteger(x) ? x + 1 : std::ceil(x));
    }));
    Add(Make("dec", {N}, N, [](const std::vector<Value>& a) {
        float x = a[0].AsNumber();
        return Value(IsInteger(x) ? x - 1 : std::floor(x));
    }));
    Add(Make("decimal", {N}, N, [](const std::vector<Value>& a) {
        float x = a[0].AsNumber();
        // The sign is kept: -2.5 gives -0.5.
        return Value(x - std::trunc(x));
    }));
    // Cuts toward zero, unlike `floor`: -2.7 gives -2, not -3.
    Add(Make("int", {N}, N,
             [](const std::vector<Value>& a) { return Value(std::trunc(a[0].AsNumber())); }));
    Add(Make("string", {A}, S, [](const std::vector<Value>& a) { return Value(a[0].ToString()); }));
    Add(Make("number", {A}, N, [](const std::vector<Value>& a) { return Value(a[0].ToNumber()); }));
    Add(Make("bool", {A}, B, [](const std::vector<Value>& a) { return Value(a[0].ToBool()); }));
    Add(Make("format_invariant", {N}, S,
             [](const std::vector<Value>& a) { return Value(FormatNumber(a[0].AsNumber())); }));
    Add(Make("min", {N, N}, N, [](const std::vector<Value>& a) {
        return Value(std::min(a[0].AsNumber(), a[1].AsNumber()));
    }));
    Add(Make("max", {N, N}, N, [](const std::vector<Value>& a) {
        return Value(std::max(a[0].AsNumber(), a[1].AsNumber()));
    }));
    Add(Make("random_range_float", {N, N}, N, [rng](const std::vector<Value>& a) {
        float low = a[0].AsNumber(), high = a[1].AsNumber();
        if (!std::isfinite(low) || !std::isfinite(high))
            return Value(0.0f);
        if (high < low)
            std::swap(low, high);
        // The distribution excludes its upper bound, so the next float above `high` is passed to
        // let `high` itself come up.
        return Value(
            std::uniform_real_distribution<float>(low, std::nextafter(high, INFINITY))(*rng));
    }));
    // "{0}" in the text stands for the value.
    Add(Make("format", {S, A}, S, [](const std::vector<Value>& a) {
        std::string text = a[0].AsString();
        std::string value = a[1].ToString();
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // Near the end `compare` sees fewer than three characters and does not match. The
            // inserted value goes straight to `out`, so a "{0}" inside it is not replaced again.
            if (text.compare(i, 3, "{0}") == 0) {
                out += value;
                i += 2;
            } else {
                out += text[i];
            }
        }
        return Value(out);
    }));
    // Answers false here; a `Dialogue` asks its program and saliency strategy.
    Add(Make("has_any_content", {S}, B, [](const std::vector<Value>&) { return Value(false); }));
}

// A function with a name already present replaces the earlier one, built-ins included.
void Library::Add(FunctionInfo function) {
    std::string name = function.name;
    functions[name] = std::move(function);
}

const FunctionInfo* Library::Find(const std::string& name) const {
    auto found = functions.find(name);
    return found == functions.end() ? nullptr : &found->second;
}

// Reseeds the generator in place, because the registered lambdas hold pointers to it; a new
// generator would not reach them.
void Library::SetRandomSeed(unsigned seed) {
    random->seed(seed);
}

} // namespace corvane::script
