#pragma once
// Functions that scripts can call: the standard ones and those a host binds by name.

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/Value.h"

namespace corvane::script {

/// A callable function with its signature. A parameter of type `Any` takes every value.
struct FunctionInfo {
    std::string name;
    std::vector<Type> parameters;
    Type returnType = Type::Any;
    std::function<Value(const std::vector<Value>& arguments)> implementation;
};

/// Converts between script values and the C++ types a bound function may use
/// (float, double, int, bool, std::string).
template <class T> struct ValueTraits;
template <> struct ValueTraits<float> {
    static constexpr Type type = Type::Number;
    static float From(const Value& value) { return value.ToNumber(); }
};
template <> struct ValueTraits<double> {
    static constexpr Type type = Type::Number;
    static double From(const Value& value) { return value.ToNumber(); }
};
template <> struct ValueTraits<int> {
    static constexpr Type type = Type::Number;
    static int From(const Value& value) {
        float number = value.ToNumber();
        if (std::isnan(number))
            return 0;
        if (number >= 2147483520.0f)
            return std::numeric_limits<int>::max();
        if (number <= -2147483648.0f)
            return std::numeric_limits<int>::min();
        return static_cast<int>(number);
    }
};
template <> struct ValueTraits<bool> {
    static constexpr Type type = Type::Bool;
    static bool From(const Value& value) { return value.ToBool(); }
};
template <> struct ValueTraits<std::string> {
    static constexpr Type type = Type::String;
    static std::string From(const Value& value) { return value.ToString(); }
};
template <> struct ValueTraits<Value> {
    static constexpr Type type = Type::Any;
    static Value From(const Value& value) { return value; }
};

/// The functions known to a compiler or a dialogue. A new library holds the standard functions:
/// visited, visited_count, has_any_content, random, random_range, random_range_float, dice, round,
/// round_places, floor, ceil, inc, dec, decimal, int, min, max, string, number, bool,
/// format_invariant, format. `visited`, `visited_count` and `has_any_content` answer false and 0
/// here; a `Dialogue` binds them to its visit counts and node groups. Copies of a library share one
/// random generator.
class Library {
public:
    Library();

    /// Adds or replaces a function.
    void Add(FunctionInfo function);

    /// Binds `name` to a C++ callable whose parameters and result are float, double, int, bool,
    /// std::string or Value. The signature is taken from the callable, so the compiler can check
    /// calls when given this library.
    template <class R, class... Args>
    void AddFunction(const std::string& name, std::function<R(Args...)> callable) {
        FunctionInfo info;
        info.name = name;
        info.parameters = {ValueTraits<std::decay_t<Args>>::type...};
        info.returnType = ValueTraits<std::decay_t<R>>::type;
        info.implementation = [callable](const std::vector<Value>& arguments) -> Value {
            return Invoke(callable, arguments, std::index_sequence_for<Args...>{});
        };
        Add(std::move(info));
    }
    template <class F> void AddFunction(const std::string& name, F callable) {
        AddFunction(name, std::function{std::move(callable)});
    }

    /// Returns the function called `name`, or nullptr.
    const FunctionInfo* Find(const std::string& name) const;

    /// Seeds the generator behind random, random_range and dice.
    void SetRandomSeed(unsigned seed);

private:
    template <class R, class... Args, size_t... I>
    static Value Invoke(const std::function<R(Args...)>& callable,
                        const std::vector<Value>& arguments, std::index_sequence<I...>) {
        return Value(callable(ValueTraits<std::decay_t<Args>>::From(arguments[I])...));
    }

    std::unordered_map<std::string, FunctionInfo> functions;
    std::shared_ptr<std::mt19937> random;
};

} // namespace corvane::script
