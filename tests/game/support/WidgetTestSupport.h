#pragma once
// A canvas of 1920 x 1080 with rectangles on it, and a pointer to move over them.

#include "engine/core/Scene.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvane::game::testing {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Canvas::SetScreenSize({1920, 1080});
        root = scene.CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
    }
    void TearDown() override { Canvas::SetScreenSize({1920, 1080}); }

    /// An image that catches the pointer, centred at `centre` (canvas units) with `size`.
    Object* AddBox(Object* parent, const std::string& name, Vec2 centre, Vec2 size) {
        Object* o = parent->AdoptChild(std::make_unique<Object>(name));
        auto* rect = o->AddComponent<RectTransform>();
        rect->SetAnchors({0, 0}, {0, 0});
        Vec2 origin = parent == root ? Vec2{0, 0} : RectOf(parent)->WorldRect().Min();
        rect->SetAnchoredPosition(centre - origin);
        rect->SetSizeDelta(size);
        o->AddComponent<Image>();
        return o;
    }

    /// One frame of pointer input at a canvas point.
    void PointAt(Vec2 point) {
        PointerInput input;
        input.position = canvas->CanvasToScreen(point);
        canvas->ProcessPointer(input);
    }

    Scene scene;
    Object* root = nullptr;
    Canvas* canvas = nullptr;
};

} // namespace corvane::game::testing
