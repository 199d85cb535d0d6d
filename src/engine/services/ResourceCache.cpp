/*
 * Loads files of a content root as parsed JSON or raw bytes through the shared cache, and drops
 * entries that nothing else holds. The loaders here supply just the step from file to object;
 * finding the file, keying the entry and storing it happen in Fetch(), which calls the lambda only
 * on a miss.
 */
#include "engine/services/ResourceCache.h"

#include <cstring>

#include "engine/services/JsonFile.h"

namespace corvane {

std::shared_ptr<const nlohmann::json> ResourceCache::LoadTemplate(std::string_view resourcePath) {
    return Load<nlohmann::json>(ResourceKind::Template, resourcePath,
                                [this](const std::filesystem::path& file) {
                                    return ReadJsonFile(file.string(), root_.DisplayName(file));
                                });
}

std::pair<std::shared_ptr<const nlohmann::json>, std::string>
ResourceCache::LoadTemplateNamed(std::string_view resourcePath) {
    // Uses the same kind and type as LoadTemplate(), so both share one entry per path.
    return LoadNamed<nlohmann::json>(
        ResourceKind::Template, resourcePath, [this](const std::filesystem::path& file) {
            return ReadJsonFile(file.string(), root_.DisplayName(file));
        });
}

std::shared_ptr<const std::vector<std::byte>>
ResourceCache::LoadBytes(ResourceKind kind, std::string_view resourcePath) {
    return Load<std::vector<std::byte>>(kind, resourcePath, [](const std::filesystem::path& file) {
        std::string text = ReadTextFile(file);
        std::vector<std::byte> bytes(text.size());
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty())
            std::memcpy(bytes.data(), text.data(), text.size());
        return bytes;
    });
}

std::size_t ResourceCache::ReleaseUnused() {
    // Dropping one resource can leave another unused (a decoded image holding its file's bytes),
    // so sweep until a pass drops nothing.
    std::size_t released = 0;
    bool droppedAny = true;
    while (droppedAny) {
        droppedAny = false;
        for (auto it = entries_.begin(); it != entries_.end();) {
            // A count of one means the map's own reference is the last.
            if (it->second.value.use_count() == 1) {
                it = entries_.erase(it);
                ++released;
                droppedAny = true;
            } else {
                ++it;
            }
        }
    }
    return released;
}

} // namespace corvane
