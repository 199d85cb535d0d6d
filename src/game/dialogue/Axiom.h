#pragma once
// The commands every script needs (show or hide the dialogue box, wait, write to the debug log,
// go back to the title) and a few helpers the whole game uses: turning an authored asset path
// into a resource path, an eased curve, and two platform questions. One Axiom lives in the scene,
// as long as the scene; components start sequences on its instance when those must outlive the
// component that asked (a GUI element that hides itself, for instance).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <string>
#include <string_view>

namespace corvane::game {

class Axiom : public Component {
public:
    static inline Ref<Axiom> instance;

    /// The resource path of an authored asset path ("Assets/Art/Resources/Characters/Maid.png"
    /// gives "Characters/Maid"); see corvane::ParseResourcePath.
    static std::string ParseResourcePath(std::string_view path);
    /// The eased curve sin(t·π − π/2)·0.5 + 0.5: 0 at 0, 0.5 at 0.5, 1 at 1, flat at both ends.
    /// Callers feed it a linear progress 0..1.
    static float SineLerp(float t);
    /// True when the last frame ran at under 5 frames per second; callers skip or shorten
    /// effects then. False before the first frame and without a scene.
    static bool FrameDropping();
    /// True on a mobile platform.
    static bool IsMobile();

    /// Shows (`enable`) or hides the dialogue box. Hiding also clears the dialogue text. Does
    /// nothing to a dialogue box that is not in the scene.
    static void SetDialogueActive(bool enable, bool keep_thoughts = false);

    // Script commands.
    static void YarnSetDialogueActive(bool enable);
    /// Hides the dialogue box, then holds the script for `time` seconds (at least one frame).
    static Sequence YarnWait(float time);
    static void YarnConsole(std::string message);
    /// Hides the dialogue box, fades the screen to black and reloads the scene, which brings
    /// back the title screen.
    static Sequence YarnReturnToTitle();

protected:
    void OnCreate() override;
};

} // namespace corvane::game
