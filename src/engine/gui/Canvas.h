#pragma once
// The root of a GUI: a surface the size of the screen, in canvas units. With "scale with screen
// size" the canvas keeps a reference resolution: its scale factor is the screen's size over the
// reference size, blended between width and height by matchWidthOrHeight (0 width, 1 height) in
// logarithmic space, and its size in canvas units is the screen size over that factor. With
// "constant pixel size" the factor is scaleFactor. Everything under the canvas object is drawn
// in tree order (parents before children, siblings in order) and hit-tested in reverse.
//
// The canvas also owns what happens between frames: the layout roots waiting to be rebuilt and
// the pointer's state (what it is over, what it pressed). A canvas nested in another behaves as
// a plain rectangle of the outer one.

#include "engine/core/Component.h"
#include "engine/gui/PointerEvents.h"
#include "engine/gui/RectTransform.h"

#include <vector>

namespace corvane {

class Canvas : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    void Fields(FieldVisitor& f) override;

    /// The screen every canvas is shown on, in pixels (the window, or the headless output).
    static void SetScreenSize(Vec2 pixels);
    static Vec2 ScreenSize() { return screenSize_; }

    /// The running root canvases, by sortingOrder and then in the order they started running:
    /// the order they are drawn in (and the reverse of the order the pointer reaches them).
    static std::vector<Canvas*> RunningRoots();
    /// The same into `out` (cleared first), which keeps its storage: for callers that ask
    /// every frame.
    static void RunningRoots(std::vector<Canvas*>& out);

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0;
    float scaleFactor = 1; ///< with ConstantPixelSize
    int sortingOrder = 0;  ///< canvases with a higher order are drawn later

    /// Screen pixels per canvas unit.
    float ScaleFactor() const;
    /// The canvas's size in canvas units.
    Vec2 Size() const;
    /// True when no canvas sits above this one.
    bool IsRoot() const;
    /// The frame of the canvas's own rectangle: (0, 0) to Size(), scale 1.
    RectFrame RootFrame() const;

    /// A window position (pixels, y down) in canvas units (y up), and back.
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

    /// An object's transform as a hit test found it.
    struct SeenTransform {
        const Object* object;
        Vec3 position;
        Vec3 scale;
    };

    /// The topmost element at `point` (canvas units) that catches the pointer, or nullptr.
    Object* Raycast(Vec2 point);

    /// Runs one frame of pointer input now: rebuilds dirty layout, hit-tests and delivers events.
    void ProcessPointer(const PointerInput& input);
    /// Keeps `input` for this frame; it is processed in the canvas's frame update.
    void SubmitPointer(const PointerInput& input);
    /// The element under the pointer after the last processed frame, or nullptr.
    Object* Hovered() const;

    /// Rebuilds every dirty layout root (and everything when the screen size changed).
    void FlushLayout();
    void AddDirtyLayoutRoot(RectTransform* root);
    bool HasDirtyLayout() const { return !dirty_.empty() || screenGeneration_ != seenGeneration_; }

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void ReleasePointer(const PointerEvent& base);
    /// Raycast(point), or the last answer when nothing it depends on can have changed since.
    Object* HitAt(Vec2 point);

    /// The search itself; `seen` (when given) gets the transforms of the objects looked at.
    Object* Search(Vec2 point, std::vector<SeenTransform>* seen);

    // What the last search of HitAt saw: the scene's change count, the point, the canvas's own
    // frame, and the transforms of the objects it looked at (plain fields no counter sees).
    bool hasLastHit_ = false;
    std::uint64_t hitRevision_ = 0;
    Vec2 hitPoint_;
    RectFrame hitRootFrame_;
    Ref<Object> lastHit_;
    std::vector<SeenTransform> seen_;
    bool SameAsLastSearch(Vec2 point) const;

    // The scale factor as last worked out and what it was worked out from: every rectangle's
    // frame starts from the canvas's, and the logarithms cost more than the comparison.
    struct ScaleMemo {
        Vec2 screen{-1, -1}, reference;
        float match = 0, value = 1;
    };
    mutable ScaleMemo scaleMemo_;

    static Vec2 screenSize_;
    static unsigned screenGeneration_;
    static std::vector<Canvas*> running_;
    unsigned seenGeneration_ = ~0u;

    std::vector<Ref<RectTransform>> dirty_;
    // Names the current contents of dirty_: a new ticket whenever it is emptied. Tickets are
    // never reused, by this canvas or another.
    std::uint64_t dirtyTicket_ = NewTicket();
    static std::uint64_t NewTicket();
    void ClearDirty();

    bool hasPending_ = false;
    PointerInput pending_;

    std::vector<Ref<Object>> hovered_; ///< hit element first, up to the canvas object
    /// Whether the path from `hit` up to the canvas object is hovered_, every entry still there.
    bool HoveredPathIs(const Object* hit) const;
    Ref<Object> pressTarget_; ///< took the down
    Ref<Object> clickTarget_; ///< would take the click
    Ref<Object> dragTarget_;
    bool pressing_ = false;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    Vec2 pressPosition_;
    Vec2 lastPosition_;
    bool hasLastPosition_ = false;
};

} // namespace corvane
