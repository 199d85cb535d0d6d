/*
 * Gathers item lists from the component's authored data and a JSON library file, and finds items
 * by exact name within one episode. Creation parses the file, checks its pictures and appends its
 * lists; Load goes through the same Parse, so both apply the same rules. A list's position in
 * `items` is its episode number, which makes the order of the lists part of the data.
 */
#include "game/stage/ItemLibrary.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "game/stage/LibraryFile.h"
#include "game/state/GameStateHandler.h"

namespace corvane::game {

CORVANE_COMPONENT(ItemLibrary);

void ItemLibrary::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("items", items);
    f("library", library);
}

void ItemLibrary::OnCreate() {
    instance = this;
    std::optional<LibraryFile> read = ReadNamedLibrary(library);
    if (!read)
        return;
    std::vector<ItemList> loaded = Parse(read->doc, read->name);
    for (size_t e = 0; e < loaded.size(); ++e)
        for (size_t i = 0; i < loaded[e].itemList.size(); ++i) {
            const Item& item = loaded[e].itemList[i];
            std::string pointer = "/items/" + std::to_string(e) + "/itemList/" + std::to_string(i);
            read->WarnMissingPicture(item.iconPath, pointer + "/iconPath");
            read->WarnMissingPicture(item.viewable, pointer + "/viewable");
        }
    // With two authored lists, the file's list 0 becomes episode 2. The pointers above are built
    // before the lists are joined, so they count from the file's own first list.
    items.insert(items.end(), std::make_move_iterator(loaded.begin()),
                 std::make_move_iterator(loaded.end()));
}

const Item* ItemLibrary::GetItem(const std::string& item_name) const {
    const GameStateHandler* handler = GameStateHandler::instance.Get();
    return GetItem(item_name, handler ? handler->gameState.episodeNum : 0);
}

// The result points into `items`, so it holds only while those lists stay unchanged.
const Item* ItemLibrary::GetItem(const std::string& item_name, int episode) const {
    if (episode < 0 || episode >= static_cast<int>(items.size()))
        return nullptr;
    for (const Item& item : items[static_cast<size_t>(episode)].itemList)
        if (item.name == item_name)
            return &item;
    return nullptr;
}

std::vector<ItemList> ItemLibrary::Load(const ContentRoot& root, std::string_view resourcePath) {
    LibraryFile read = ReadLibraryFile(root, resourcePath);
    return Parse(read.doc, read.name);
}

std::vector<ItemList> ItemLibrary::Parse(const nlohmann::json& doc, const std::string& file) {
    if (!doc.is_object())
        throw ContentError(file, "", "an item library is an object with \"items\"");
    std::vector<ItemList> lists;
    FieldVisitor visitor(doc, file, "", nullptr, nullptr);
    visitor("items", lists);
    visitor.Finish();
    // The name is the lookup key, so an empty one is refused with its place: the third item of the
    // first list gives /items/0/itemList/2.
    for (size_t e = 0; e < lists.size(); ++e)
        for (size_t i = 0; i < lists[e].itemList.size(); ++i)
            if (lists[e].itemList[i].name.empty())
                throw ContentError(file,
                                   "/items/" + std::to_string(e) + "/itemList/" + std::to_string(i),
                                   "an item needs a \"name\"");
    return lists;
}

} // namespace corvane::game
