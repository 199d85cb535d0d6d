#pragma once
// The spells of the whole game, authored on the component and in a library file of the content
// root read when the component is created (the file's spells follow the authored ones). One lives
// in the scene, as long as the scene; reloading the scene reads the content again.
//
// The library file is a JSON object:
//
//     { "spellList": [ {
//         "name": "Candlelight", "displayName": "Candlelight", "iconPath": "Art/Evidence/Lantern",
//         "description": "...", "spellSchool": "Evocation", "incantation": "Lux",
//         "gesture": "An open palm", "duration": "One hour", "concentration": false
//     } ] }
//
// "spellSchool" is the school's name (Evocation, Transmutation, Conjuration, Divination,
// Illusion, Abjuration, Necromancy) or its number 0 to 6. An icon whose file the content lacks
// is written to the log with the file and the place when the library is read.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/stage/Spell.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {
class ContentRoot;
}

namespace corvane::game {

class SpellLibrary : public Component {
public:
    static inline Ref<SpellLibrary> instance;

    /// Authored.
    std::vector<Spell> spellList;
    /// Authored: resource path of the library file; empty for none.
    AssetPath library;

    void Fields(FieldVisitor& f) override;

    /// The first spell named `spell_name` (exactly), or nullptr.
    const Spell* GetSpell(const std::string& spell_name) const;

    /// Reads the library file at `resourcePath` of `root`.
    /// \throws ContentError naming the file and the place for a missing or malformed file.
    static std::vector<Spell> Load(const ContentRoot& root, std::string_view resourcePath);
    /// Builds the spells from a parsed library; `file` names it in errors.
    /// \throws ContentError naming the file and the JSON pointer of the fault.
    static std::vector<Spell> Parse(const nlohmann::json& doc, const std::string& file);

protected:
    void OnCreate() override;
};

} // namespace corvane::game
