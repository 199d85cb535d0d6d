#pragma once
// A clue: evidence with an optional enlarged picture. Items are authored per episode in the item
// library and live as long as it.

#include "game/stage/Evidence.h"

#include <string>

namespace corvane::game {

struct Item : Evidence {
    /// Asset path of an enlarged picture of the item; blank when there is none.
    std::string viewable;
    /// Authored for the battle map's use; nothing in the notes reads it.
    bool isBattleMap = false;

    void Fields(FieldVisitor& f) override {
        Evidence::Fields(f);
        f("viewable", viewable);
        f("isBattleMap", isBattleMap);
    }
};

} // namespace corvane::game
