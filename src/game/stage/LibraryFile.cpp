#include "game/stage/LibraryFile.h"

#include "engine/services/ContentRoot.h"
#include "engine/services/JsonFile.h"
#include "engine/services/Log.h"
#include "engine/services/ResourcePath.h"

namespace corvane::game {

LibraryFile ReadLibraryFile(const ContentRoot& root, std::string_view resourcePath) {
    std::filesystem::path path = root.Resolve(ResourceKind::Template, resourcePath);
    std::string name = root.DisplayName(path);
    nlohmann::json doc = ReadJsonFile(path, name);
    return {std::move(doc), std::move(name)};
}

void WarnMissingPicture(const ContentRoot& root, const std::string& picture,
                        const std::string& file, const std::string& pointer) {
    if (picture.empty() || root.Exists(ResourceKind::Sprite, ParseResourcePath(picture)))
        return;
    Log::Warn(file + " " + pointer + ": no picture \"" + picture + "\" in the content");
}

} // namespace corvane::game
