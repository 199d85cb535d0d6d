#pragma once
// The card of the "Tutorial" element: a picture, a header and a text. It slides in from the
// right while fading in, stays until whoever opened it is done with it, and slides out to the
// left while fading out, destroying its element at the end. It lives from the load of its
// element to the end of its Hide(); the restore may destroy it earlier, and its sequences then
// end without touching it.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

#include <string>

namespace corvane {
class AlphaGroup;
class Image;
class RectTransform;
class Text;
} // namespace corvane

namespace corvane::game {

class TutorialPrompt : public Component, public GUIObject {
public:
    /// How far the window starts to the right of its place and ends to the left of it.
    static constexpr float SLIDE_DISTANCE = 2000.0f;
    /// Progress per second of the fades and of the slides.
    static constexpr float FADE_RATE = 5.0f;
    static constexpr float SLIDE_RATE = 4.0f;

    /// The alpha of the whole card.
    Ref<AlphaGroup> cGroup;
    /// The card's window, which slides: its object's local position moves.
    Ref<RectTransform> windowTrans;
    Ref<Image> tutorialImage;
    Ref<Text> headerText;
    Ref<Text> descriptionText;

    void Fields(FieldVisitor& f) override;

    /// Picture from the resource path of the asset path `path`, then the header and the text.
    void SetData(const std::string& path, const std::string& header, const std::string& message);

    /// Plays "Evidence", fades in (0.2 s) and then slides the window from 2000 units to the right
    /// into its place (0.25 s). Ends early, quietly, when the prompt is destroyed meanwhile.
    Sequence Show() override;
    /// Fades out alongside a slide 2000 units to the left (0.25 s), then destroys the element.
    Sequence Hide() override;
    /// The card's alpha from 1 down to 0 (0.2 s).
    Sequence FadeOut();

private:
    /// The prompt, its object or its element has been destroyed (or is about to be).
    static bool Gone(const Ref<TutorialPrompt>& prompt);
    void SetAlpha(float alpha);
    Vec3 WindowPosition() const;
    void PlaceWindow(Vec3 position);
    /// Slides the window from `start` to `target` on the ease-in-out curve; ends early when the
    /// prompt goes away.
    Sequence SlideWindow(Vec3 start, Vec3 target);
};

} // namespace corvane::game
