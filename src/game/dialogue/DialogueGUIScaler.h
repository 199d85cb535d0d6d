#pragma once
// Sizes the dialogue box to the screen: its width is the smaller of `targetHeight` × `aspectRatio`
// and the parent's width less a margin on each side, so the box keeps its shape on wide screens
// and shrinks on narrow ones. It drives only the width of its own rectangle.

#include "engine/core/Component.h"

namespace corvane::game {

class DialogueGUIScaler : public Component {
public:
    float targetHeight = 260;
    float sideMargin = 40;
    float aspectRatio = 5.969466f;

    void Fields(FieldVisitor& f) override;
    /// Sets the width now.
    void Apply();

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    float appliedParentWidth_ = -1;
    float appliedWidth_ = -1;
};

} // namespace corvane::game
