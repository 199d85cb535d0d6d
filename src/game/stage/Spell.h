#pragma once
// A spell: evidence with the particulars a caster needs. Spells are authored once for the whole
// game in the spell library and live as long as it.

#include "game/stage/Evidence.h"

#include <string>
#include <string_view>

namespace corvane::game {

struct Spell : Evidence {
    enum class School {
        Evocation = 0,
        Transmutation = 1,
        Conjuration = 2,
        Divination = 3,
        Illusion = 4,
        Abjuration = 5,
        Necromancy = 6,
    };
    static constexpr int SCHOOL_COUNT = 7;

    School spellSchool = School::Evocation;
    std::string incantation;
    std::string gesture;
    std::string duration;
    bool concentration = false;

    /// The school's name as the notes show it ("Divination"); "" for a value outside the list.
    static std::string_view SchoolName(School school);
    /// The school of that name (letter case counts), or -1.
    static int SchoolByName(std::string_view name);

    void Fields(FieldVisitor& f) override {
        Evidence::Fields(f);
        f("spellSchool", spellSchool);
        f("incantation", incantation);
        f("gesture", gesture);
        f("duration", duration);
        f("concentration", concentration);
    }
};

inline std::string_view Spell::SchoolName(School school) {
    static constexpr std::string_view names[SCHOOL_COUNT] = {
        "Evocation", "Transmutation", "Conjuration", "Divination",
        "Illusion",  "Abjuration",    "Necromancy"};
    int index = static_cast<int>(school);
    return index >= 0 && index < SCHOOL_COUNT ? names[index] : std::string_view();
}

inline int Spell::SchoolByName(std::string_view name) {
    for (int i = 0; i < SCHOOL_COUNT; ++i)
        if (SchoolName(static_cast<School>(i)) == name)
            return i;
    return -1;
}

} // namespace corvane::game
