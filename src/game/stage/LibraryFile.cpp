/*
 * Turns a resource path into a parsed JSON library, kept with its display name and the root it
 * came from, so that WarnMissingPicture can later name the file and look pictures up in the same
 * content.
 */
#include "game/stage/LibraryFile.h"

#include "engine/core/Fields.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/JsonFile.h"
#include "engine/services/Log.h"
#include "engine/services/ResourcePath.h"

namespace corvane::game {

LibraryFile ReadLibraryFile(const ContentRoot& root, std::string_view resourcePath) {
    std::filesystem::path path = root.Resolve(ResourceKind::Template, resourcePath);
    std::string name = root.DisplayName(path);
    nlohmann::json doc = ReadJsonFile(path, name);
    // The result points at `root` without owning it, so the root must outlive the LibraryFile.
    return {std::move(doc), std::move(name), &root};
}

std::optional<LibraryFile> ReadNamedLibrary(const AssetPath& library) {
    Engine* engine = Engine::Instance();
    if (!engine || library.Empty())
        return std::nullopt;
    return ReadLibraryFile(engine->Content(), library.path);
}

void LibraryFile::WarnMissingPicture(const std::string& picture, const std::string& pointer) const {
    // Without a root, as in a default-constructed LibraryFile, nothing can be looked up, so no
    // warning is given.
    if (picture.empty() || !root || root->Exists(ResourceKind::Sprite, ParseResourcePath(picture)))
        return;
    Log::Warn(name + " " + pointer + ": no picture \"" + picture + "\" in the content");
}

} // namespace corvane::game
