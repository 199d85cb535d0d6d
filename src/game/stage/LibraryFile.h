#pragma once
// What the content libraries (items, spells, episodes) share about their library files: reading
// one from the content root under the name errors give it, and telling the author about a
// picture the content lacks.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace corvane {
class ContentRoot;
struct AssetPath;
} // namespace corvane

namespace corvane::game {

struct LibraryFile {
    nlohmann::json doc;
    /// How errors name the file: its place in the content root.
    std::string name;
    const ContentRoot* root = nullptr;

    /// Logs a warning with the file and `pointer` when `picture`, a sprite's resource path, names
    /// no file of the content: a missing picture costs the player an icon, not the scene.
    void WarnMissingPicture(const std::string& picture, const std::string& pointer) const;
};

/// Reads the library file at `resourcePath` of `root`.
/// \throws ContentError naming the file and the place for a missing or malformed file.
LibraryFile ReadLibraryFile(const ContentRoot& root, std::string_view resourcePath);

/// The library file a component names in its `library` field, from the running engine's content;
/// nothing without an engine or when the field is empty. Throws as ReadLibraryFile.
std::optional<LibraryFile> ReadNamedLibrary(const AssetPath& library);

} // namespace corvane::game
