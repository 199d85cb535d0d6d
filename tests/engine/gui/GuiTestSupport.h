/*
 * Gives GUI tests a scene with a 1920 by 1080 canvas, helpers that add rectangles and images to
 * it, and a rectangle comparison with a small tolerance. A derived fixture that overrides SetUp
 * must call GuiTest::SetUp, since root and canvas are null until then. PointAt and ClickAt hand
 * input straight to the canvas, without stepping the scene.
 */
#pragma once
// Small helpers for building GUI trees in tests.

#include "engine/core/Scene.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvane::testing {

// Tests fill this in by position and the five fields share a type, so a changed order would still
// compile and misplace rectangles. Left as {}, it is a centred 100 by 100 box.
struct RectSpec {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

inline Object* AddRect(Object* parent, const std::string& name, const RectSpec& spec) {
    // The parent takes ownership, and the returned pointer does not own the object.
    Object* o = parent->AdoptChild(std::make_unique<Object>(name));
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetAnchors(spec.anchorMin, spec.anchorMax);
    rect->SetPivot(spec.pivot);
    rect->SetAnchoredPosition(spec.position);
    rect->SetSizeDelta(spec.size);
    return o;
}

/// A rectangle with an image that catches the pointer.
inline Object* AddImage(Object* parent, const std::string& name, const RectSpec& spec) {
    Object* o = AddRect(parent, name, spec);
    o->AddComponent<Image>();
    return o;
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Canvas::SetScreenSize({1920, 1080});
        root = scene.CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
    }
    // The screen size is static, so a test that changes it would otherwise pass it on to the next.
    void TearDown() override { Canvas::SetScreenSize({1920, 1080}); }

    /// One frame of pointer input at a canvas point.
    void PointAt(Vec2 canvasPoint, bool pressed = false, bool released = false) {
        PointerInput input;
        input.position = canvas->CanvasToScreen(canvasPoint);
        input.pressed = pressed;
        input.released = released;
        canvas->ProcessPointer(input);
    }
    void ClickAt(Vec2 canvasPoint) { PointAt(canvasPoint, true, true); }

    Scene scene;
    Object* root = nullptr;
    Canvas* canvas = nullptr;
};

inline void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
    EXPECT_NEAR(actual.width, expected.width, 1e-3) << "width";
    EXPECT_NEAR(actual.height, expected.height, 1e-3) << "height";
}

} // namespace corvane::testing
