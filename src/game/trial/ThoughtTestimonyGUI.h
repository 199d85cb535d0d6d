#pragma once
// The thought view (the "Thought View" element): a character's thoughts floating over a
// darkened stage. It holds up to four text slots; each new thought goes into the next slot,
// fades in and drifts sideways while the thought before it fades out, and the character focus
// fade darkens the stage behind them from the first thought until the view is unloaded.
//
// A view exists from the first thought after the last unload until UnloadAll and the end of
// the Hide() that follows, which destroys it once every text has faded out. `instance` is
// cleared at once by UnloadAll, so a thought that comes while an old view still fades out
// loads a new one. The slot the next thought goes into (`alt`) is shared by all views and
// survives them. Texts drift on from where they are when a slot is reused. The view is not
// saved.

#include "engine/core/Colour.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "game/gui/GUIObject.h"

#include <array>
#include <string>
#include <vector>

namespace corvane {
class Text;
class RectTransform;
class FieldVisitor;
} // namespace corvane

namespace corvane::game {

class ThoughtTestimonyGUI : public Component, public GUIObject {
public:
    static constexpr int SLOTS = 4;

    /// The loaded view, or none.
    static inline Ref<ThoughtTestimonyGUI> instance;
    /// The slot the next thought goes into.
    static inline int alt = 0;

    /// Authored: one text element per slot, at most four.
    std::vector<Ref<Text>> textModules;
    /// Authored: drift speed in world units per second.
    float tweenSpeed = 20;
    /// Authored: alpha change per second of a fading text.
    float alphaSpeed = 2;
    /// Authored: the alpha a new thought fades to.
    float targetAlpha = 1;

    /// Taken when the view is created.
    Colour textColour = Colour::White();
    std::vector<Ref<RectTransform>> textRects;
    std::vector<Vec3> origins;
    std::array<SequenceHandle, SLOTS> tweens;
    std::array<SequenceHandle, SLOTS> fades;
    bool loaded = false;
    /// 1 / alphaSpeed seconds: how long a text takes to fade out fully.
    double alphaWait = 0;

    void Fields(FieldVisitor& f) override;

    /// Loads the "Thought View" element when no view is loaded, then shows `message` on it.
    static void ShowThought(const std::string& message);
    /// The loaded view fades its thoughts out and goes; nothing happens without one.
    static void UnloadLoaded();

    /// Shows a new thought: "[q]" becomes a double quote, "[i]" and "[/i]" italics.
    void LoadText(const std::string& message);
    /// Fades every thought out, lifts the focus fade and removes the view after alphaWait.
    void UnloadAll();

    /// Waits one frame.
    Sequence Show() override;
    /// Lifts the focus fade (not waited), waits alphaWait, destroys the view, waits one frame.
    Sequence Hide() override;
    /// The drift of slot `target`: runs until it is stopped or the slot's text is gone.
    Sequence Tween(int target);
    /// The fade of slot `target` to `target_alpha`.
    Sequence FadeText(int target, float target_alpha);

    /// The number of slots in use: the authored texts, at most four.
    int SlotCount() const;
    /// The direction slot `slot` drifts along the world's right axis: +1 or −1.
    static int Direction(int slot);

protected:
    void OnCreate() override;

private:
    static void FadeFocus(float alpha);
};

} // namespace corvane::game
