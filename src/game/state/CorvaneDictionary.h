#pragma once

#include <charconv>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "game/state/CorvaneException.h"

namespace corvane::game {

/// Names of a type as failure messages show them: the full name with its namespaces
/// ("corvane::game::GameState") and the short name ("GameState"). Specialise it for a type whose
/// compiler name reads badly.
template <class T> struct TypeName {
    static std::string Full() {
#if __has_include(<cxxabi.h>)
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        if (status == 0 && name) {
            return name.get();
        }
#endif
        return typeid(T).name();
    }

    static std::string Short() {
        std::string full = Full();
        std::string_view name = full;
        name = name.substr(0, name.find('<'));
        if (auto colons = name.rfind("::"); colons != std::string_view::npos) {
            name = name.substr(colons + 2);
        }
        return std::string(name);
    }
};

template <> struct TypeName<std::string> {
    static std::string Full() { return "std::string"; }
    static std::string Short() { return "string"; }
};

/// The text by which a key is named in a failure message.
template <class K> std::string KeyText(const K& key) {
    if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        return std::string(std::string_view(key));
    } else if constexpr (std::is_same_v<K, bool>) {
        return key ? "True" : "False";
    } else if constexpr (std::is_arithmetic_v<K>) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, key);
        return std::string(buffer, result.ptr);
    } else if constexpr (std::is_enum_v<K>) {
        return KeyText(static_cast<std::underlying_type_t<K>>(key));
    } else {
        std::ostringstream text;
        text << key;
        return text.str();
    }
}

/// A keyed table that is strict about presence: adding a key twice, or reading or replacing the
/// value of a key it does not hold, is a failure rather than a silent insert. Entries keep the
/// order in which they were added, so walking the table is the same on every run.
template <class K, class V> class CorvaneDictionary {
public:
    using Entry = std::pair<K, V>;

    /// Adds `value` under `key`. Throws AlreadyExistsException (named with the full name of V and
    /// the key's text) when the key is present; the table is then unchanged.
    void Add(const K& key, V value) {
        if (index.contains(key)) {
            throw AlreadyExistsException(TypeName<V>::Full(), KeyText(key));
        }
        index.emplace(key, entries.size());
        entries.emplace_back(key, std::move(value));
    }

    /// The value under `key`, to read or to replace. Never adds: throws DoesntExistException
    /// (named with the short name of V and the key's text) when the key is absent.
    V& operator[](const K& key) { return entries[IndexOf(key)].second; }
    const V& operator[](const K& key) const { return entries[IndexOf(key)].second; }

    bool ContainsKey(const K& key) const { return index.contains(key); }

    /// The value under `key`, or nullptr when the key is absent.
    V* Find(const K& key) {
        auto found = index.find(key);
        return found == index.end() ? nullptr : &entries[found->second].second;
    }
    const V* Find(const K& key) const {
        auto found = index.find(key);
        return found == index.end() ? nullptr : &entries[found->second].second;
    }

    /// Copies the value under `key` into `value` and answers true; false (and `value` untouched)
    /// when the key is absent.
    bool TryGetValue(const K& key, V& value) const {
        const V* found = Find(key);
        if (found == nullptr) {
            return false;
        }
        value = *found;
        return true;
    }

    /// Removes `key` and its value; false when it was not there.
    bool Remove(const K& key) {
        auto found = index.find(key);
        if (found == index.end()) {
            return false;
        }
        std::size_t position = found->second;
        index.erase(found);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto& [entryKey, entryIndex] : index) {
            if (entryIndex > position) {
                --entryIndex;
            }
        }
        return true;
    }

    void Clear() {
        entries.clear();
        index.clear();
    }

    std::size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }

    auto begin() { return entries.begin(); }
    auto end() { return entries.end(); }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    std::size_t IndexOf(const K& key) const {
        auto found = index.find(key);
        if (found == index.end()) {
            throw DoesntExistException(TypeName<V>::Short(), KeyText(key));
        }
        return found->second;
    }

    std::vector<Entry> entries;
    std::unordered_map<K, std::size_t> index;
};

} // namespace corvane::game
