#pragma once
// The clues of every episode. Entry e of `items` holds the items of episode number e, so a
// lookup only ever finds the clues of the episode being played. The list is authored on the
// component and in a library file of the content root, read when the component is created (the
// file's lists follow the authored ones). One lives in the scene, as long as the scene;
// reloading the scene reads the content again.
//
// The library file is a JSON object:
//
//     { "items": [ { "name": "Episode 1", "itemList": [ {
//         "name": "Key", "displayName": "Small Key", "iconPath": "Art/Evidence/Key",
//         "description": "Found under the mat.", "viewable": "", "isBattleMap": false
//     } ] } ] }
//
// Every key of an item but "name" may be left out. An icon or picture whose file the content
// lacks is written to the log with the file and the place when the library is read.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/stage/ItemList.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {
class ContentRoot;
}

namespace corvane::game {

class ItemLibrary : public Component {
public:
    static inline Ref<ItemLibrary> instance;

    /// Authored: entry e holds the items of episode e.
    std::vector<ItemList> items;
    /// Authored: resource path of the library file; empty for none.
    AssetPath library;

    void Fields(FieldVisitor& f) override;

    /// The first item named `item_name` (exactly) among the items of the live record's episode
    /// (episode 0 without a live record); nullptr when there is none.
    const Item* GetItem(const std::string& item_name) const;
    /// The same among the items of episode `episode`; nullptr for an episode without a list.
    const Item* GetItem(const std::string& item_name, int episode) const;

    /// Reads the library file at `resourcePath` of `root`.
    /// \throws ContentError naming the file and the place for a missing or malformed file.
    static std::vector<ItemList> Load(const ContentRoot& root, std::string_view resourcePath);
    /// Builds the lists from a parsed library; `file` names it in errors.
    /// \throws ContentError naming the file and the JSON pointer of the fault.
    static std::vector<ItemList> Parse(const nlohmann::json& doc, const std::string& file);

protected:
    void OnCreate() override;
};

} // namespace corvane::game
