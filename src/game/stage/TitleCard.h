#pragma once
// The title card: a chapter or scene title over a black screen, the component of the GUI element
// "Title Card". It lives only while its command runs: ShowText turns the screen black, shakes
// and fades the title in, waits for the player (or autoplay), fades it out and destroys the card.
// The black screen stays opaque; the script fades it away afterwards. Being a ShakeModule, the
// card shakes itself.

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/effects/ShakeModule.h"

#include <string>

namespace corvane {
class AlphaGroup;
class Text;
} // namespace corvane

namespace corvane::game {

class TitleCard : public ShakeModule {
public:
    /// Authored: the card's transparency group and the title text.
    Ref<AlphaGroup> canvasGroup;
    Ref<Text> textModule;
    /// Authored: alpha per second of the card's fade in and out.
    float fadeInSpeed = 2.0f;
    float fadeOutSpeed = 2.0f;

    void Fields(FieldVisitor& f) override;

    /// The whole card, "/n" in `message` starting a new line; ends by destroying the card.
    /// Frames, at speeds a and b: the black screen's fade (half a second), then 1/a seconds of
    /// fading in, the wait, 1/b seconds of fading out. With autoplay on the wait is the dialogue
    /// box's autoplay delay plus one second.
    Sequence ShowText(std::string message);

private:
    void SetAlpha(float alpha);
};

} // namespace corvane::game
