#pragma once
// The clues of one episode, as the item library holds them: entry e of the library is episode e.

#include "game/stage/Item.h"

#include <string>
#include <vector>

namespace corvane::game {

struct ItemList {
    /// A label for the author (usually the episode's name); nothing looks it up.
    std::string name;
    std::vector<Item> itemList;

    void Fields(FieldVisitor& f) {
        f("name", name);
        f("itemList", itemList);
    }
};

} // namespace corvane::game
