#pragma once
// The current character: the one portrait that stands on the stage outside the courtroom's fixed
// seats. The handler builds it from the character's cached portrait template, replaces it when
// another character is loaded (the old one fading out while the new one fades in), and fades,
// collapses, unloads it or changes its emotion for the scripts. The dialogue box loads each
// line's speaker through it, locations their occupant; a safe point records its character and
// emotion. One lives in the scene, as long as the scene; during a trial the courtroom takes it
// in so that the current character stands at the witness stand, and gives it back afterwards.
//
// The current character counts as present only while `currentChar` exists: destroying the
// portrait's object without going through the portrait leaves `currentCharName` as it was, which
// is how a later line by the same speaker knows to load the portrait again.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <optional>
#include <string>
#include <utility>

namespace corvane {
class Object;
}

namespace corvane::game {

class CharacterPortrait;

class PortraitHandler : public Component {
public:
    static constexpr const char* DEFAULT_PROTAGONIST = "Alder Penwick";
    static constexpr const char* DEFAULT_EMOTION = "Neutral";

    static inline Ref<PortraitHandler> instance;

    /// The player character's full name; the dialogue box shows no portrait for their lines
    /// outside the courtroom. Authored; "SetProtag" writes it.
    std::string protagonist = DEFAULT_PROTAGONIST;
    /// The name the current character was loaded under, as the caller gave it.
    std::string currentCharName;
    Ref<CharacterPortrait> currentChar;
    /// Where the handler goes among the courtroom's children while a trial has it.
    int orderInLayer = 2;
    Ref<Object> originalParent;
    Ref<Object> trans;

    void Fields(FieldVisitor& f) override;

    /// Replaces the current character with a new portrait of `char_name` entering `emotion`,
    /// fading in. Nothing changes when the character library has no template for the name.
    void LoadCharacter(const std::string& char_name, const std::string& emotion = DEFAULT_EMOTION);
    /// Back under the authored parent, at its origin, as the parent's second child.
    void ReturnToParent();
    /// Destroys the current portrait's object without fading; the name stays (a restore does
    /// this before it rebuilds the stage).
    void DestroyCurrentPortrait();
    /// The current character's name and the name of its emotion, for a safe point; nothing when
    /// no portrait is on stage.
    std::optional<std::pair<std::string, std::string>> PortraitOnStage() const;

    // Script commands.
    static void YarnLoadChar(std::string char_name, std::string emotion);
    static Sequence YarnUnloadChar();
    static Sequence YarnFadeChar(float fade_speed);
    static Sequence YarnCollapseChar(std::string sfx_name);
    static Sequence YarnSetEmotion(std::string emotion);

protected:
    void OnCreate() override;
};

} // namespace corvane::game
