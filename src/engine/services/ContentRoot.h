#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvane {

/// What a resource is loaded as; each kind has its file extensions, tried in order.
enum class ResourceKind {
    Template, ///< ".json"
    Sprite,   ///< ".png", then ".svg"
    Audio,    ///< ".wav", then ".ogg"
    Video,    ///< ".webm", then ".mp4"
};

/// The file extensions (with their dots) a kind is looked up with, in the order they are tried.
std::span<const std::string_view> ExtensionsOf(ResourceKind kind);

/// A readable name of the kind ("template", "sprite", "audio", "video") for messages.
std::string_view NameOf(ResourceKind kind);

/// A directory of authored content: `game.json` at its top and the loadable files under
/// `Resources/`. It maps resource paths to files and refuses any path that would reach outside
/// the root. The object is a small value (paths and the parsed `game.json`); copy it freely.
class ContentRoot {
public:
    /// Opens the content root at `directory` and reads its `game.json`.
    ///
    /// \param directory the content root.
    /// \throws ContentError when the directory or its `game.json` is missing, or `game.json` is
    ///         not valid JSON (with the line and column).
    explicit ContentRoot(const std::filesystem::path& directory);

    /// The canonical path of the root directory.
    const std::filesystem::path& Root() const { return root_; }

    /// `Root()/Resources`; it need not exist (then no resource resolves).
    const std::filesystem::path& ResourcesDir() const { return resources_; }

    /// `Root()/game.json`.
    std::filesystem::path GameFile() const { return root_ / "game.json"; }

    /// The parsed `game.json`.
    const nlohmann::json& Game() const { return game_; }

    /// A name that tells this content apart from other games, used to keep their preference stores
    /// apart: the "id" text of `game.json` when it has one, otherwise the root directory's name.
    std::string Id() const;

    /// Finds the file of a resource.
    ///
    /// \param kind what the resource is loaded as; decides the extensions tried, in order.
    /// \param resourcePath a path relative to `Resources/`, without extension, parts separated by
    ///        "/", e.g. "Characters/Maid".
    /// \returns the canonical path of the first existing file.
    /// \throws ContentError naming the path when it is empty, absolute, has an empty, "." or ".."
    ///         part, when the file found lies outside the content root (through a symbolic link),
    ///         or when no file with any of the kind's extensions exists.
    std::filesystem::path Resolve(ResourceKind kind, std::string_view resourcePath) const;

    /// How errors name a file of this root: its path relative to `Root()`, e.g.
    /// "Resources/Characters/Maid.json".
    std::string DisplayName(const std::filesystem::path& file) const;

    /// Whether `Resolve` would find a file. Paths that are refused still throw ContentError.
    bool Exists(ResourceKind kind, std::string_view resourcePath) const;

private:
    std::filesystem::path Find(ResourceKind kind, std::string_view resourcePath) const;

    std::filesystem::path root_;
    std::filesystem::path resources_;
    nlohmann::json game_;
};

} // namespace corvane
