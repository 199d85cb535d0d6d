#include "game/stage/ItemLibrary.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Template.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "engine/services/Log.h"
#include "engine/services/ResourcePath.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game {

CORVANE_COMPONENT(ItemLibrary);

namespace {

// A missing picture only costs the player an icon, so the author hears of it without the
// scene failing to load.
void WarnMissingSprite(const ContentRoot& root, const std::string& path, const std::string& file,
                       const std::string& pointer) {
    if (path.empty() || root.Exists(ResourceKind::Sprite, ParseResourcePath(path)))
        return;
    Log::Warn(file + " " + pointer + ": no picture \"" + path + "\" in the content");
}

} // namespace

void ItemLibrary::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("items", items);
    f("library", library);
}

void ItemLibrary::OnCreate() {
    instance = this;
    Engine* engine = Engine::Instance();
    if (!engine || library.Empty())
        return;
    const ContentRoot& root = engine->Content();
    std::vector<ItemList> loaded = Load(root, library.path);
    std::string file = root.DisplayName(root.Resolve(ResourceKind::Template, library.path));
    for (size_t e = 0; e < loaded.size(); ++e)
        for (size_t i = 0; i < loaded[e].itemList.size(); ++i) {
            const Item& item = loaded[e].itemList[i];
            std::string pointer = "/items/" + std::to_string(e) + "/itemList/" + std::to_string(i);
            WarnMissingSprite(root, item.iconPath, file, pointer + "/iconPath");
            WarnMissingSprite(root, item.viewable, file, pointer + "/viewable");
        }
    items.insert(items.end(), std::make_move_iterator(loaded.begin()),
                 std::make_move_iterator(loaded.end()));
}

const Item* ItemLibrary::GetItem(const std::string& item_name) const {
    const GameStateHandler* handler = GameStateHandler::instance.Get();
    return GetItem(item_name, handler ? handler->gameState.episodeNum : 0);
}

const Item* ItemLibrary::GetItem(const std::string& item_name, int episode) const {
    if (episode < 0 || episode >= static_cast<int>(items.size()))
        return nullptr;
    for (const Item& item : items[static_cast<size_t>(episode)].itemList)
        if (item.name == item_name)
            return &item;
    return nullptr;
}

std::vector<ItemList> ItemLibrary::Load(const ContentRoot& root, std::string_view resourcePath) {
    std::filesystem::path path = root.Resolve(ResourceKind::Template, resourcePath);
    std::string file = root.DisplayName(path);
    return Parse(ReadJsonFile(path.string(), file), file);
}

std::vector<ItemList> ItemLibrary::Parse(const nlohmann::json& doc, const std::string& file) {
    if (!doc.is_object())
        throw ContentError(file, "", "an item library is an object with \"items\"");
    std::vector<ItemList> lists;
    FieldVisitor visitor(doc, file, "", nullptr, nullptr);
    visitor("items", lists);
    visitor.Finish();
    for (size_t e = 0; e < lists.size(); ++e)
        for (size_t i = 0; i < lists[e].itemList.size(); ++i)
            if (lists[e].itemList[i].name.empty())
                throw ContentError(file,
                                   "/items/" + std::to_string(e) + "/itemList/" + std::to_string(i),
                                   "an item needs a \"name\"");
    return lists;
}

} // namespace corvane::game
