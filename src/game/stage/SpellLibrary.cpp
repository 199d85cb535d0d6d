/*
 * Reads the game's spells from JSON and looks them up by name. OnCreate reads the library file
 * named on the component, has Parse turn it into records and appends them to the authored list
 * that GetSpell searches; Load takes the same Parse route for a file given by path, without
 * touching a component. Parse first rewrites school names as numbers, then has the field visitor
 * fill the records, and last checks each one.
 */
#include "game/stage/SpellLibrary.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/runtime/Engine.h"
#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "game/stage/LibraryFile.h"

namespace corvane::game {

CORVANE_COMPONENT(SpellLibrary);

void SpellLibrary::Fields(FieldVisitor& f) {
    Component::Fields(f);
    f("spellList", spellList);
    f("library", library);
}

void SpellLibrary::OnCreate() {
    instance = this;
    std::optional<LibraryFile> read = ReadNamedLibrary(library);
    if (!read)
        return;
    // Parsed into a separate list, so a ContentError leaves `spellList` with the authored spells
    // alone, and index i below is the place in the file.
    std::vector<Spell> loaded = Parse(read->doc, read->name);
    for (size_t i = 0; i < loaded.size(); ++i)
        read->WarnMissingPicture(loaded[i].iconPath,
                                 "/spellList/" + std::to_string(i) + "/iconPath");
    spellList.insert(spellList.end(), std::make_move_iterator(loaded.begin()),
                     std::make_move_iterator(loaded.end()));
}

// Authored spells come first in the list, so they win over a file spell of the same name. The
// pointer goes into `spellList` and holds only until that list changes.
const Spell* SpellLibrary::GetSpell(const std::string& spell_name) const {
    for (const Spell& spell : spellList)
        if (spell.name == spell_name)
            return &spell;
    return nullptr;
}

std::vector<Spell> SpellLibrary::Load(const ContentRoot& root, std::string_view resourcePath) {
    LibraryFile read = ReadLibraryFile(root, resourcePath);
    return Parse(read.doc, read.name);
}

std::vector<Spell> SpellLibrary::Parse(const nlohmann::json& doc, const std::string& file) {
    if (!doc.is_object())
        throw ContentError(file, "", "a spell library is an object with \"spellList\"");
    // Authors write the school by name; the record keeps its number.
    nlohmann::json named = doc;
    // Entries that aren't objects, and schools that aren't text, are passed over here and left to
    // the visitor. "Divination" becomes 3.
    if (auto list = named.find("spellList"); list != named.end() && list->is_array())
        for (size_t i = 0; i < list->size(); ++i) {
            nlohmann::json& entry = (*list)[i];
            if (!entry.is_object())
                continue;
            auto school = entry.find("spellSchool");
            if (school == entry.end() || !school->is_string())
                continue;
            int number = Spell::SchoolByName(school->get<std::string>());
            if (number < 0)
                throw ContentError(file, "/spellList/" + std::to_string(i) + "/spellSchool",
                                   "no school \"" + school->get<std::string>() +
                                       "\" (Evocation, Transmutation, Conjuration, Divination, "
                                       "Illusion, Abjuration, Necromancy)");
            *school = number;
        }
    std::vector<Spell> spells;
    FieldVisitor visitor(named, file, "", nullptr, nullptr);
    visitor("spellList", spells);
    visitor.Finish();
    for (size_t i = 0; i < spells.size(); ++i) {
        std::string pointer = "/spellList/" + std::to_string(i);
        if (spells[i].name.empty())
            throw ContentError(file, pointer, "a spell needs a \"name\"");
        // Catches numbers written directly in the file: 7, for instance, has no name.
        if (Spell::SchoolName(spells[i].spellSchool).empty())
            throw ContentError(file, pointer + "/spellSchool",
                               "a school is a name or a number from 0 to 6");
    }
    return spells;
}

} // namespace corvane::game
