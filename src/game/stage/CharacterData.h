#pragma once
// A character's authored data: who they are (the profile fields shown by the dialogue box, the
// notes and the character intro), how their lines sound, and where their portrait template and
// witness-stand sprite live. Deriving from Evidence lets a character be listed in the notes as a
// profile under the same name.

#include "engine/core/Colour.h"
#include "engine/core/Fields.h"
#include "game/stage/Evidence.h"

#include <string>

namespace corvane::game {

struct CharacterData : Evidence {
    /// Asset path of the portrait template, made a resource path before loading. Authored under
    /// the key "template" (a reserved word in C++).
    std::string template_;
    std::string occupation;
    /// A number or free text; shown as it is.
    std::string age;
    std::string arcaneArt;
    /// Asset path of the sprite on the witness stand of the courtroom's wide shot.
    std::string witnessImg;
    /// Whether the character's lines are typed with the high voice blips.
    bool voiceHigh = false;
    /// Not empty for one half of a duo: the full name of the other half.
    std::string duoPartnerName;
    /// Background colour of the character intro.
    Colour colour{1, 1, 1, 1};

    void Fields(FieldVisitor& f) override {
        Evidence::Fields(f);
        f("template", template_);
        f("occupation", occupation);
        f("age", age);
        f("arcaneArt", arcaneArt);
        f("witnessImg", witnessImg);
        f("voiceHigh", voiceHigh);
        f("duoPartnerName", duoPartnerName);
        f("colour", colour);
    }
};

} // namespace corvane::game
