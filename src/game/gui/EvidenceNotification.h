#pragma once
// The card that tells the player a clue or spell was added to the notes or changed: the
// "Evidence Notif" element. It is an evidence display (filled with DisplayEvidence before it is
// shown) that slides in from the right and out to the left. Two script functions build the
// narrator line that names the entry while the card is up.
//
// How the story drives it: load "Evidence Notif", call DisplayEvidence(GetEvidence(name)) on
// it, run Show() and hold the script until it ends; the card then stays while the script goes on;
// to dismiss it, run Hide() through `instance` when it is live (Hide() destroys the element, after
// which `instance` reads as none).

#include "engine/core/Colour.h"
#include "engine/core/Ref.h"
#include "game/gui/EvidenceDisplay.h"

#include <string>

namespace corvane {
class AlphaGroup;
class RectTransform;
} // namespace corvane

namespace corvane::game {

class EvidenceNotification : public EvidenceDisplay {
public:
    static constexpr const char* EVIDENCE_MESSAGE =
        "Narrator: /EVIDENCE/ has been added to your NOTES";
    static constexpr const char* UPDATE_MESSAGE =
        "Narrator: /EVIDENCE/ has been updated in your NOTES";
    /// How far off its place the card starts and ends, in canvas units along x.
    static constexpr float SLIDE_DISTANCE = 2000.0f;
    /// Progress per second of the fades and of the slides.
    static constexpr float FADE_RATE = 5.0f;
    static constexpr float SLIDE_RATE = 4.0f;

    static inline Ref<EvidenceNotification> instance;

    /// Alpha of the whole card.
    Ref<AlphaGroup> cGroup;
    /// The card's window, which slides.
    Ref<RectTransform> windowTrans;

    void Fields(FieldVisitor& f) override;

    /// Slide-in: plays "Evidence", fades the card in off to the right of its authored place
    /// (0.2 s), then slides it into that place (0.25 s, eased); ends with the card there,
    /// fully opaque.
    Sequence Show() override;
    /// Slide-out: fades the card out while sliding it 2000 units to the left (0.25 s, eased),
    /// then destroys the element.
    Sequence Hide() override;
    /// The alpha fade from 1 to 0 (0.2 s) that Hide() runs alongside its slide.
    Sequence FadeOut();

    /// An item of the current episode named `evidence_name`, else a spell of that name, else
    /// nullptr. Profiles are not searched.
    static const Evidence* GetEvidence(const std::string& evidence_name);

    /// Script function "evidenceMessage": EVIDENCE_MESSAGE naming the entry's display name.
    static std::string YarnEvidenceMessage(std::string evidence);
    /// Script function "evidenceUpdateMessage": the same with UPDATE_MESSAGE.
    static std::string YarnUpdateEvidenceMessage(std::string evidence);

protected:
    void OnCreate() override;

private:
    void SetAlpha(float alpha);
    Object* Window() const;
    /// Slides the window from `start` to `target` on the ease-in-out curve; ends early, leaving
    /// the window where it is, when the card or its window goes away.
    Sequence SlideWindow(Vec3 start, Vec3 target);
};

} // namespace corvane::game
