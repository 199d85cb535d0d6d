#pragma once
// The engine's GUI test canvas (1920 x 1080, a pointer to move over it) with boxes placed by
// their centres, as the game's widgets are.

#include "engine/gui/GuiTestSupport.h"

#include <string>

namespace corvane::game::testing {

class WidgetTest : public corvane::testing::GuiTest {
protected:
    /// An image that catches the pointer, centred at `centre` (canvas units) with `size`.
    Object* AddBox(Object* parent, const std::string& name, Vec2 centre, Vec2 size) {
        const Vec2 origin = parent == root ? Vec2{0, 0} : RectOf(parent)->WorldRect().Min();
        corvane::testing::RectSpec spec;
        spec.anchorMin = spec.anchorMax = {0, 0};
        spec.position = centre - origin;
        spec.size = size;
        return corvane::testing::AddImage(parent, name, spec);
    }
};

} // namespace corvane::game::testing
