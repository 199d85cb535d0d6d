#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/ContentRoot.h"

namespace corvane {

/// Keeps loaded resources of one content root so that asking twice for the same resource loads it
/// once. Every resource is shared as `std::shared_ptr<const T>`; the cache holds one reference
/// itself, so a resource stays loaded until `ReleaseUnused()` finds that nothing else holds it.
/// Entries are keyed by kind, resource path and the type they were loaded as, so one file can be
/// cached both as raw bytes and as a decoded object. Lives as long as its owner wants the cache;
/// it keeps its own copy of the content root.
class ResourceCache {
public:
    /// Creates an empty cache over `root`.
    explicit ResourceCache(ContentRoot root) : root_(std::move(root)) {}

    /// The content root resources are resolved in.
    const ContentRoot& Root() const { return root_; }

    /// Returns the cached resource, or resolves its file and loads it.
    ///
    /// \param kind what the resource is loaded as (decides the file extensions tried).
    /// \param resourcePath the resource path, e.g. "Characters/Maid".
    /// \param load called with the resolved file when the resource is not cached; returns either a
    ///        `T` or a `std::shared_ptr<T>` / `std::shared_ptr<const T>`.
    /// \returns the shared resource; never null.
    /// \throws ContentError when the path is refused or no file is found (see
    ///         ContentRoot::Resolve); whatever `load` throws passes through and nothing is cached.
    template <class T, class Loader>
    std::shared_ptr<const T> Load(ResourceKind kind, std::string_view resourcePath, Loader&& load) {
        return Fetch<T>(kind, resourcePath, std::forward<Loader>(load)).first;
    }

    /// As Load, and also how errors name the resource's file (see ContentRoot::DisplayName); the
    /// name is remembered with the entry, so a cached resource costs no look-up on disk.
    template <class T, class Loader>
    std::pair<std::shared_ptr<const T>, std::string>
    LoadNamed(ResourceKind kind, std::string_view resourcePath, Loader&& load) {
        return Fetch<T>(kind, resourcePath, std::forward<Loader>(load));
    }

    /// Loads a template resource as parsed JSON.
    ///
    /// \throws ContentError as `Load`, or with the line and column when the file is not JSON.
    std::shared_ptr<const nlohmann::json> LoadTemplate(std::string_view resourcePath);

    /// A template with the name errors give its file ("Resources/GUI/Items.json").
    std::pair<std::shared_ptr<const nlohmann::json>, std::string>
    LoadTemplateNamed(std::string_view resourcePath);

    /// Loads the raw bytes of a resource file (for decoders that take memory).
    ///
    /// \throws ContentError as `Load`, or when the file cannot be read.
    std::shared_ptr<const std::vector<std::byte>> LoadBytes(ResourceKind kind,
                                                            std::string_view resourcePath);

    /// Releases the loaded resources that nothing uses any more: drops every entry that only the
    /// cache still holds. Resources still held elsewhere stay cached.
    ///
    /// \returns how many entries were dropped.
    std::size_t ReleaseUnused();

    /// Drops every entry. Holders keep their resources alive; later loads read the files again.
    void Clear() { entries_.clear(); }

    /// How many resources are cached.
    std::size_t Size() const { return entries_.size(); }

    /// Whether a resource of this kind and path is cached as type `T`.
    template <class T> bool IsCached(ResourceKind kind, std::string_view resourcePath) const {
        return entries_.count(Key{kind, std::string(resourcePath), std::type_index(typeid(T))}) > 0;
    }

private:
    template <class T, class Loader>
    std::pair<std::shared_ptr<const T>, std::string>
    Fetch(ResourceKind kind, std::string_view resourcePath, Loader&& load) {
        Key key{kind, std::string(resourcePath), std::type_index(typeid(T))};
        if (auto found = entries_.find(key); found != entries_.end())
            return {std::static_pointer_cast<const T>(found->second.value), found->second.file};
        std::filesystem::path file = root_.Resolve(kind, resourcePath);
        std::shared_ptr<const T> loaded;
        using Result = std::invoke_result_t<Loader&, const std::filesystem::path&>;
        if constexpr (std::is_convertible_v<Result, std::shared_ptr<const T>>)
            loaded = load(file);
        else
            loaded = std::make_shared<const T>(load(file));
        if (!loaded)
            throw std::logic_error("resource loader returned nothing for " + file.string());
        auto placed = entries_.emplace(std::move(key), Entry{loaded, root_.DisplayName(file)});
        return {loaded, placed.first->second.file};
    }

    struct Key {
        ResourceKind kind;
        std::string path;
        std::type_index type;
        bool operator<(const Key& other) const {
            return std::tie(kind, path, type) < std::tie(other.kind, other.path, other.type);
        }
    };

    struct Entry {
        std::shared_ptr<const void> value;
        std::string file; // as errors name it
    };

    ContentRoot root_;
    std::map<Key, Entry> entries_;
};

} // namespace corvane
