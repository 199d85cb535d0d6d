/*
 * Drives the canvas with pointer positions and checks hit testing, the events that listeners
 * receive and the states of buttons. Recorder components append tag:event strings to a shared
 * journal, which tests compare as a whole, so a wrong order or an extra event fails too. PointAt
 * is handled at once, whereas SubmitPointer takes effect in a scene step. The last tests keep the
 * pointer still while the tree or the screen changes and expect the hover to follow.
 */
#include "GuiTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"

#include <functional>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Outlives a single test, hence the clear in PointerTest::SetUp.
std::vector<std::string> journal;

// Writes down what it receives. ListensTo tells the canvas which kinds it takes, and the handlers
// do no filtering of their own; kinds can be changed in the middle of a test.
struct Recorder : Component, PointerListener {
    std::string tag;
    unsigned kinds = POINTER_ALL;
    explicit Recorder(std::string t = "r", unsigned k = POINTER_ALL)
        : tag(std::move(t)), kinds(k) {}
    unsigned ListensTo() const override { return kinds; }
    void OnPointerEnter(const PointerEvent&) override { journal.push_back(tag + ":enter"); }
    void OnPointerExit(const PointerEvent&) override { journal.push_back(tag + ":exit"); }
    void OnPointerDown(const PointerEvent&) override { journal.push_back(tag + ":down"); }
    void OnPointerUp(const PointerEvent&) override { journal.push_back(tag + ":up"); }
    void OnPointerClick(const PointerEvent&) override { journal.push_back(tag + ":click"); }
    void OnDrag(const PointerEvent&) override { journal.push_back(tag + ":drag"); }
};

class PointerTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        journal.clear();
    }
};

// Covers (860, 440) to (1060, 640) of the canvas; inside a parent with the same spec it covers
// that parent exactly.
const RectSpec CENTRE_BOX{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}};
const Vec2 CENTRE{960, 540};

// Below and Above fill the same area, so sibling order alone decides: index 0 is drawn first and
// loses to the later one.
TEST_F(PointerTest, TheLastDrawnElementUnderThePointerIsHit) {
    Object* below = AddImage(root, "Below", CENTRE_BOX);
    Object* above = AddImage(root, "Above", CENTRE_BOX);
    EXPECT_EQ(canvas->Raycast(CENTRE), above);
    above->SetSiblingIndex(0);
    EXPECT_EQ(canvas->Raycast(CENTRE), below);
    // A child is drawn over its parent.
    Object* child = AddImage(below, "Child", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    EXPECT_EQ(canvas->Raycast(CENTRE), child);
    EXPECT_EQ(canvas->Raycast({10, 10}), nullptr);
}

// Back lies underneath as the answer when Front drops out. Front is restored after each change, so
// one condition is tested at a time.
TEST_F(PointerTest, HitTestingSkipsWhatDoesNotCatchThePointer) {
    Object* back = AddImage(root, "Back", CENTRE_BOX);
    Object* front = AddImage(root, "Front", CENTRE_BOX);

    front->GetComponent<Image>()->SetRaycastTarget(false);
    EXPECT_EQ(canvas->Raycast(CENTRE), back) << "an image that does not catch input";
    front->GetComponent<Image>()->SetRaycastTarget(true);

    front->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(canvas->Raycast(CENTRE), back) << "a disabled image";
    front->GetComponent<Image>()->SetEnabled(true);

    front->SetActive(false);
    EXPECT_EQ(canvas->Raycast(CENTRE), back) << "an inactive object";
    front->SetActive(true);

    // A group that does not block raycasts lets the pointer through everything below it,
    // however deep; an invisible or non-interactable group still catches it.
    Object* group = AddRect(root, "Group", CENTRE_BOX);
    auto* alpha = group->AddComponent<AlphaGroup>();
    Object* deep = AddImage(AddRect(group, "Inner", CENTRE_BOX), "Deep", CENTRE_BOX);
    EXPECT_EQ(canvas->Raycast(CENTRE), deep);
    alpha->SetAlpha(0);
    alpha->SetInteractable(false);
    EXPECT_EQ(canvas->Raycast(CENTRE), deep);
    alpha->SetBlocksRaycasts(false);
    EXPECT_EQ(canvas->Raycast(CENTRE), front);
    alpha->SetEnabled(false);
    EXPECT_EQ(canvas->Raycast(CENTRE), deep) << "a disabled group has no effect";
}

// Icon covers the panel's lower-left corner, (860, 440) to (910, 490), so onIcon lies on both and
// onPanel on the panel alone. Events go to the objects that join or leave the path from the hit
// object up to the canvas, and the panel stays on that path while the icon is hovered.
TEST_F(PointerTest, EnterAndExitFollowThePathUpToTheCanvas) {
    Object* panel = AddImage(root, "Panel", CENTRE_BOX);
    panel->AddComponent<Recorder>("panel");
    Object* icon = AddImage(panel, "Icon", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 50}});
    icon->AddComponent<Recorder>("icon");
    Vec2 onIcon{870, 450}, onPanel{1000, 600};

    PointAt(onPanel);
    PointAt(onIcon); // still inside the panel: the panel is not left
    PointAt(onPanel);
    PointAt({10, 10});
    EXPECT_EQ(journal,
              (std::vector<std::string>{"panel:enter", "icon:enter", "icon:exit", "panel:exit"}));
}

// Label covers the panel and is the object hit, but listens for enter and exit alone. The up event
// goes to the panel that took the press even when the pointer has moved off. The second round has
// no label:enter, because the pointer has stayed there since the click.
TEST_F(PointerTest, PressGoesToTheNearestListenerAndClickNeedsTheReleaseOverIt) {
    Object* panel = AddImage(root, "Panel", CENTRE_BOX);
    panel->AddComponent<Recorder>("panel", POINTER_DOWN | POINTER_UP | POINTER_CLICK);
    Object* label = AddImage(panel, "Label", CENTRE_BOX);
    label->AddComponent<Recorder>("label", POINTER_ENTER | POINTER_EXIT);

    ClickAt(CENTRE); // the label takes no presses: they go up to the panel
    EXPECT_EQ(journal,
              (std::vector<std::string>{"label:enter", "panel:down", "panel:up", "panel:click"}));
    journal.clear();
    PointAt(CENTRE, true);
    PointAt({10, 10}, false, true); // released elsewhere: no click
    EXPECT_EQ(journal, (std::vector<std::string>{"panel:down", "label:exit", "panel:up"}));
}

// The third listener clears the list while the click is still being delivered; the next click then
// finds no listeners and calls stays as it was.
TEST_F(PointerTest, ClickListenersRunInTheOrderAddedUntilRemoved) {
    Object* o = AddImage(root, "Button", CENTRE_BOX);
    auto* button = o->AddComponent<Button>();
    std::vector<int> calls;
    button->onClick.AddListener([&] { calls.push_back(1); });
    int second = button->onClick.AddListener([&] { calls.push_back(2); });
    button->onClick.AddListener([&] {
        calls.push_back(3);
        button->onClick.RemoveAllListeners(); // takes effect from the next click
    });
    scene.Step(1.0 / 60);
    ClickAt(CENTRE);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    ClickAt(CENTRE);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));

    button->onClick.AddListener([&] { calls.push_back(4); });
    int fifth = button->onClick.AddListener([&] { calls.push_back(5); });
    button->onClick.RemoveListener(fifth);
    // If the id had been handed out again, this call could take away the listener that adds 4, and
    // the last check would miss it.
    button->onClick.RemoveListener(second); // an id of a removed listener changes nothing
    ClickAt(CENTRE);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
}

// Either the group's flag or the button's own is enough to stop a click; it counts once both are
// on again.
TEST_F(PointerTest, ButtonsDoNothingWhenNotInteractable) {
    Object* group = AddRect(root, "Group", CENTRE_BOX);
    auto* alpha = group->AddComponent<AlphaGroup>();
    Object* o = AddImage(group, "Button", CENTRE_BOX);
    auto* button = o->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    scene.Step(1.0 / 60);

    alpha->SetInteractable(false);
    ClickAt(CENTRE);
    EXPECT_EQ(clicks, 0) << "inside a group that is not interactable";
    EXPECT_EQ(button->CurrentState(), Selectable::State::Disabled);
    alpha->SetInteractable(true);
    button->SetInteractable(false);
    ClickAt(CENTRE);
    EXPECT_EQ(clicks, 0) << "not interactable itself";
    button->SetInteractable(true);
    ClickAt(CENTRE);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, AControlsStateFollowsEveryChangeToTheGroupsAboveIt) {
    Object* group = AddRect(root, "Group", CENTRE_BOX);
    auto* alpha = group->AddComponent<AlphaGroup>();
    Object* o = AddImage(group, "Button", CENTRE_BOX);
    auto* button = o->AddComponent<Button>();
    scene.Step(1.0 / 60);
    using State = Selectable::State;
    // Steps a frame before reading, which gives a change above the button time to reach it.
    auto state = [&] {
        scene.Step(1.0 / 60);
        return button->CurrentState();
    };
    EXPECT_EQ(state(), State::Normal);
    alpha->SetInteractable(false);
    EXPECT_EQ(state(), State::Disabled);
    alpha->SetEnabled(false);
    EXPECT_EQ(state(), State::Normal) << "a disabled group does not count";
    alpha->SetEnabled(true);
    EXPECT_EQ(state(), State::Disabled);
    o->SetParent(root);
    EXPECT_EQ(state(), State::Normal) << "moved out of the group";
    o->SetParent(group);
    EXPECT_EQ(state(), State::Disabled);
    // alpha must not be used after this; the group object stays and still holds the button.
    Component::Destroy(alpha);
    EXPECT_EQ(state(), State::Normal) << "the group destroyed";
    // A new group starts out interactable, so adding it changes nothing until its flag is switched
    // off.
    auto* outer = root->AddComponent<AlphaGroup>();
    EXPECT_EQ(state(), State::Normal);
    outer->SetInteractable(false);
    EXPECT_EQ(state(), State::Disabled) << "a group added further up";
}

TEST_F(PointerTest, ButtonStatesTintOrSwapSprites) {
    Object* o = AddImage(root, "Button", CENTRE_BOX);
    auto* image = o->GetComponent<Image>();
    image->SetSprite({"Gui/Button"});
    auto* button = o->AddComponent<Button>();
    ColourBlock colours;
    // Without a fade the tint takes its target at once, so the checks need no scene step between
    // them.
    colours.fadeDuration = 0;
    colours.highlightedColour = {0.5f, 0.5f, 0.5f, 1};
    colours.pressedColour = {0.25f, 0.25f, 0.25f, 1};
    colours.disabledColour = {1, 1, 1, 0.5f};
    button->SetColours(colours);
    scene.Step(1.0 / 60);

    EXPECT_EQ(image->StateTint(), Colour::White());
    PointAt(CENTRE);
    EXPECT_EQ(image->StateTint(), colours.highlightedColour);
    PointAt(CENTRE, true);
    EXPECT_EQ(image->StateTint(), colours.pressedColour);
    PointAt(CENTRE, false, true);
    EXPECT_EQ(image->StateTint(), colours.highlightedColour);
    // The pointer still rests on the button, so disabled must win over highlighted.
    button->SetInteractable(false);
    EXPECT_EQ(image->StateTint(), colours.disabledColour);
    button->SetInteractable(true);
    PointAt({10, 10});
    EXPECT_EQ(image->StateTint(), Colour::White());

    // SpriteState is given no sprite for the normal state, so the image's own Gui/Button comes
    // back once the pointer is released elsewhere.
    button->SetTransition(Selectable::Transition::SpriteSwap);
    SpriteState sprites;
    sprites.highlightedSprite = {"Gui/ButtonLit"};
    sprites.pressedSprite = {"Gui/ButtonDown"};
    button->SetSprites(sprites);
    PointAt(CENTRE);
    EXPECT_EQ(image->ActiveSprite().path, "Gui/ButtonLit");
    PointAt(CENTRE, true);
    EXPECT_EQ(image->ActiveSprite().path, "Gui/ButtonDown");
    PointAt({10, 10}, false, true);
    EXPECT_EQ(image->ActiveSprite().path, "Gui/Button");
}

// One step of 0.05 covers half of the 0.1 second fade, so red is halfway from 1 to 0. The second
// step completes it, and the tint then equals the target exactly.
TEST_F(PointerTest, ColourTintFadesOverItsDuration) {
    Object* o = AddImage(root, "Button", CENTRE_BOX);
    auto* image = o->GetComponent<Image>();
    auto* button = o->AddComponent<Button>();
    ColourBlock colours;
    colours.fadeDuration = 0.1f;
    colours.highlightedColour = {0, 0, 0, 1};
    button->SetColours(colours);
    scene.Step(0.05);
    PointAt(CENTRE);
    scene.Step(0.05);
    EXPECT_NEAR(image->StateTint().r, 0.5f, 1e-4);
    scene.Step(0.05);
    EXPECT_EQ(image->StateTint(), colours.highlightedColour);
}

// Hovered is read after a step, when the submitted input has been handled. With present false the
// position no longer counts: it still lies on the panel, which is left all the same.
TEST_F(PointerTest, SubmittedPointerIsHandledInTheFrameAndLeavingTheScreenExits) {
    Object* panel = AddImage(root, "Panel", CENTRE_BOX);
    panel->AddComponent<Recorder>("panel");
    PointerInput input;
    input.position = canvas->CanvasToScreen(CENTRE);
    canvas->SubmitPointer(input);
    scene.Step(1.0 / 60);
    EXPECT_EQ(canvas->Hovered(), panel);
    input.present = false;
    canvas->SubmitPointer(input);
    scene.Step(1.0 / 60);
    EXPECT_EQ(canvas->Hovered(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"panel:enter", "panel:exit"}));
}

// A move of 20 units stays inside the box, so both releases are over the panel and the drag alone
// makes the difference. At first the panel does not listen for drags and keeps its click; with
// POINTER_ALL it receives the drag and loses the click.
TEST_F(PointerTest, DraggingTakesTheClickAwayOnlyWhenSomethingTakesTheDrag) {
    Object* panel = AddImage(root, "Panel", CENTRE_BOX);
    auto* recorder =
        panel->AddComponent<Recorder>("panel", POINTER_DOWN | POINTER_UP | POINTER_CLICK);
    PointAt(CENTRE, true);
    PointAt(CENTRE + Vec2{20, 0});
    PointAt(CENTRE + Vec2{20, 0}, false, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"panel:down", "panel:up", "panel:click"}));
    journal.clear();
    recorder->kinds = POINTER_ALL;
    PointAt(CENTRE, true);
    PointAt(CENTRE + Vec2{20, 0});
    PointAt(CENTRE + Vec2{20, 0}, false, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"panel:down", "panel:drag", "panel:up"}));
}

} // namespace

// Hit testing may reuse its last answer while the pointer rests, so every kind of change under
// a still pointer must still be seen on the next frame.
TEST_F(PointerTest, ChangesUnderAStillPointerGiveTheHoverEvents) {
    // Centred at x 1360, which puts its left edge 300 units to the right of the pointer.
    const RectSpec aside{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 0}, {200, 200}};
    // change runs while the pointer rests and may add other objects under root; expected lists the
    // events from the change itself and the two pointer frames after it.
    struct Case {
        const char* what;
        RectSpec start;
        std::function<void(Object* button)> change;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"appears under it",
         aside,
         [this](Object*) { AddImage(root, "New", CENTRE_BOX)->AddComponent<Recorder>("new"); },
         {"new:enter"}},
        {"moves under it",
         aside,
         [](Object* b) {
             b->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
         },
         {"b:enter"}},
        {"is moved by its transform",
         aside,
         [](Object* b) {
             // The local position adds to the anchored one, and 400 - 400 brings the box under the
             // pointer.
             b->localPosition = {-400, 0, 0};
         },
         {"b:enter"}},
        {"is carried by a parent that catches nothing itself",
         aside,
         [this](Object* b) {
             // Holder has no image. The button first lies 400 to its left, off the pointer; moving
             // Holder right by 400 then brings it there without touching the button itself.
             Object* holder = AddRect(root, "Holder", CENTRE_BOX);
             PointAt(CENTRE);
             b->SetParent(holder);
             b->GetComponent<RectTransform>()->SetAnchoredPosition({-400, 0});
             PointAt(CENTRE); // still aside
             holder->localPosition = {400, 0, 0};
         },
         {"b:enter"}},
        {"grows by its scale",
         aside,
         [](Object* b) {
             // The width grows from 200 to 1000 around x 1360, so the left edge moves to 860, past
             // the pointer at 960.
             b->localScale = {5, 1, 1};
         },
         {"b:enter"}},
        {"moves away",
         CENTRE_BOX,
         [](Object* b) {
             b->localPosition = {400, 0, 0};
         },
         {"b:exit"}},
        {"is uncovered by deactivating what covered it",
         CENTRE_BOX,
         [this](Object*) {
             // The pointer frame while covered gives the exit, and removing the cover gives the
             // enter.
             Object* cover = AddImage(root, "Cover", CENTRE_BOX);
             PointAt(CENTRE);
             cover->SetActive(false);
         },
         {"b:exit", "b:enter"}},
        {"has its image disabled",
         CENTRE_BOX,
         [](Object* b) { b->GetComponent<Image>()->SetEnabled(false); },
         {"b:exit"}},
        {"stops catching the pointer",
         CENTRE_BOX,
         [](Object* b) { b->GetComponent<Image>()->SetRaycastTarget(false); },
         {"b:exit"}},
        {"lets rays through its group",
         CENTRE_BOX,
         [](Object* b) { b->AddComponent<AlphaGroup>()->SetBlocksRaycasts(false); },
         {"b:exit"}},
        {"is covered",
         CENTRE_BOX,
         [this](Object*) { AddImage(root, "Cover", CENTRE_BOX); },
         {"b:exit"}},
        {"goes under a sibling",
         CENTRE_BOX,
         [this](Object* b) {
             // Other goes below the button and the button then below Other; no pointer frame runs
             // in between, so a single exit is seen.
             AddImage(root, "Other", CENTRE_BOX)->SetAsFirstSibling();
             b->SetAsFirstSibling();
         },
         {"b:exit"}},
        {"is destroyed",
         CENTRE_BOX,
         [this](Object* b) {
             // The step lets the button go before the pointer is handled again, and no exit event
             // is expected from it.
             Object::Destroy(b);
             scene.Step(1.0 / 60);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left behind. Removing a child shifts the others down, so
        // the first is taken until none is left.
        while (root->ChildCount() > 0)
            Object::DestroyImmediate(root->Child(0));
        Object* button = AddImage(root, "Button", c.start);
        button->AddComponent<Recorder>("b");
        PointAt(CENTRE);
        // A second frame at the same point lets a remembered hit come into use before the change.
        PointAt(CENTRE);
        journal.clear();
        c.change(button);
        PointAt(CENTRE);
        PointAt(CENTRE); // and nothing more while it rests
        EXPECT_EQ(journal, c.expected);
        // Ends the hover, so that the next case starts with the pointer outside its box.
        PointAt({10, 10});
        journal.clear();
    }
}

TEST_F(PointerTest, AStillPointerSeesTheCanvasResize) {
    // A box in the lower-left corner of the canvas: a new screen size brings it under a pointer
    // that has not moved on the screen, without anything in the tree changing.
    Object* corner = AddImage(root, "Corner", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {600, 600}});
    corner->AddComponent<Recorder>("corner");
    Vec2 old = Canvas::ScreenSize();
    PointerInput input;
    input.position = {700, 1000}; // pixels, y down: (700, 80) on a 1920x1080 screen
    canvas->ProcessPointer(input);
    EXPECT_TRUE(journal.empty());
    // The canvas keeps its 1920 by 1080 units, so a pixel is now half a unit: (700 / 2, (2160 -
    // 1000) / 2) falls inside the 600 by 600 box, where x 700 lay outside.
    Canvas::SetScreenSize({3840, 2160}); // (350, 580) now
    canvas->ProcessPointer(input);
    Canvas::SetScreenSize(old);
    EXPECT_EQ(journal, (std::vector<std::string>{"corner:enter"}));
}
