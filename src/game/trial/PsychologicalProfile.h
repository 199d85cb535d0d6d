#pragma once
// The psychological profile (the "Psychological Profile" element): a bar of how well the
// protagonist has read a character during an investigation, filled in steps by "AddToPsych".
// Its points, their maximum and the location it belongs to live in the game record
// (`psychValue`, `psychMax`, `psychLocation`): the element is on screen only at that location,
// and the location display loads it again from the record whenever the location is entered
// (so it comes back after a restore too). "psychComplete" gives the announcement of a full
// profile. Each fill is reported as a "meter" event. Lives from its load until Hide().

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

#include <string>

namespace corvane::game {

class GUIBar;

class PsychologicalProfile : public Component, public GUIObject {
public:
    static constexpr const char* COMPLETE_MESSAGE = "/NAME/'s Psychological Profile is complete!";

    /// The loaded profile; a destroyed one reads as none.
    static inline Ref<PsychologicalProfile> instance;

    /// Authored.
    Ref<GUIBar> progressBar;

    void Fields(FieldVisitor& f) override;

    /// Shows the record's fill at once (empty while the maximum is 0), then waits one frame.
    Sequence Show() override;
    /// Waits one frame, then destroys the profile.
    Sequence Hide() override;

    /// "AddToPsych": hides the dialogue, adds `value` points (negative lowers them), plays
    /// "Psych Fill", animates the bar and pauses half a second. With no profile in the record
    /// it is reported and counts nothing; a profile of another location counts the points and
    /// shows them when the player is back there.
    static Sequence AddToPsych(int value);
    /// "psychComplete": plays "Psych Complete" and returns the announcement for `char_name`.
    static std::string PsychComplete(std::string char_name);

    /// The live profile, or nullptr.
    static PsychologicalProfile* Live();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
