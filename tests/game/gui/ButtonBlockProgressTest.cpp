/*
 * Checks that controls under the pointer hold the dialogue back through the shared counter
 * DialogueGUI::progressBlock, and that each hold is given back exactly once. The fixture lays a
 * small control over a large one, so the counter reads 0, 1 or 2 depending on where the pointer
 * is. The tests move the pointer, stop a control or forbid its use, and watch the counter after
 * each move. A hold given back twice would push the counter below its true value and let the
 * dialogue go on too early.
 */
#include "game/support/WidgetTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/gui/ButtonBlockProgress.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace {

class BlockTest : public WidgetTest {
public:
    void SetUp() override {
        WidgetTest::SetUp();
        // A large control with a smaller one on top of it, both blocking progress.
        outer = AddBox(root, "Outer", {500, 500}, {400, 400});
        outerBlock = outer->AddComponent<ButtonBlockProgress>();
        inner = AddBox(outer, "Inner", {500, 500}, {100, 100});
        innerBlock = inner->AddComponent<ButtonBlockProgress>();
    }

    // Both boxes are centred on 500, 500. The outer one spans 300 to 700 and the inner one 450 to
    // 550, so 350 lies on the outer box alone.
    const Vec2 ON_OUTER_ONLY{350, 350}, ON_BOTH{500, 500}, AWAY{1500, 900};
    Object* outer = nullptr;
    Object* inner = nullptr;
    ButtonBlockProgress* outerBlock = nullptr;
    ButtonBlockProgress* innerBlock = nullptr;
};

TEST_F(BlockTest, OverlappingControlsHoldOneBlockEachWhileThePointerRestsOnThem) {
    PointAt(ON_OUTER_ONLY);
    EXPECT_EQ(DialogueGUI::progressBlock, 1);
    EXPECT_TRUE(outerBlock->mousedOver);
    PointAt(ON_BOTH);
    EXPECT_EQ(DialogueGUI::progressBlock, 2);
    PointAt(ON_BOTH);
    EXPECT_EQ(DialogueGUI::progressBlock, 2) << "resting on them counts once";
    PointAt(ON_OUTER_ONLY);
    EXPECT_EQ(DialogueGUI::progressBlock, 1);
    EXPECT_FALSE(innerBlock->mousedOver);
    // Leaves both controls in a single move, so two holds have to be given back at once.
    PointAt(ON_BOTH);
    PointAt(AWAY);
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
    EXPECT_FALSE(outerBlock->mousedOver);
}

TEST_F(BlockTest, AControlThatStopsUnderThePointerGivesItsBlockBackOnce) {
    struct Case {
        const char* how;
        void (*stop)(BlockTest&);
    };
    const Case cases[] = {
        {"disabled", [](BlockTest& t) { t.innerBlock->SetEnabled(false); }},
        {"hidden", [](BlockTest& t) { t.inner->SetActive(false); }},
        {"destroyed", [](BlockTest& t) { Object::DestroyImmediate(t.inner); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The scene is built anew for each case, since the case before may have destroyed the
        // inner control. After that case innerBlock points at nothing usable until SetUp() sets it
        // again.
        scene.Clear();
        SetUp();
        PointAt(ON_BOTH);
        ASSERT_EQ(DialogueGUI::progressBlock, 2);
        c.stop(*this);
        EXPECT_EQ(DialogueGUI::progressBlock, 1);
        // Moves the pointer off the stopped control. If that gave its hold back a second time, the
        // count would end at -1 instead of 0.
        PointAt(ON_OUTER_ONLY);
        PointAt(AWAY);
        EXPECT_EQ(DialogueGUI::progressBlock, 0);
    }
}

TEST_F(BlockTest, StoppingAControlThePointerIsNotOnChangesNothing) {
    PointAt(ON_OUTER_ONLY);
    innerBlock->SetEnabled(false);
    inner->SetActive(false);
    EXPECT_EQ(DialogueGUI::progressBlock, 1);
    PointAt(AWAY);
    // The pointer has already left, so its hold is back and disabling the control must not take
    // another one off.
    outerBlock->SetEnabled(false);
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

TEST_F(BlockTest, AButtonThatCannotBeClickedHoldsNoBlockWhileThePointerRestsOnIt) {
    // An examination spot stays on screen, not interactable, while its lines play: the pointer
    // left on it after the click must not keep the player from going on.
    auto* button = inner->AddComponent<Button>();
    auto* group = inner->AddComponent<AlphaGroup>();
    PointAt(ON_BOTH);
    ASSERT_EQ(DialogueGUI::progressBlock, 2);
    button->SetInteractable(false);
    // The change of interactability is picked up in a frame, not in the setter, so a step comes
    // before the count is read.
    scene.Step(1.0 / 60);
    EXPECT_EQ(DialogueGUI::progressBlock, 1) << "the outer panel still holds its own";
    // The pointer still counts as being on the control; only the hold is dropped. That is how the
    // hold can return below without the pointer moving.
    EXPECT_TRUE(innerBlock->mousedOver);
    button->SetInteractable(true);
    scene.Step(1.0 / 60);
    EXPECT_EQ(DialogueGUI::progressBlock, 2) << "clickable again under the pointer";
    group->SetInteractable(false);
    scene.Step(1.0 / 60);
    EXPECT_EQ(DialogueGUI::progressBlock, 1) << "a group that forbids interaction counts too";
    PointAt(ON_OUTER_ONLY);
    group->SetInteractable(true);
    scene.Step(1.0 / 60);
    EXPECT_EQ(DialogueGUI::progressBlock, 1) << "nothing taken for a control the pointer left";
    PointAt(ON_BOTH);
    // No frame runs between this change and the pointer leaving, so the control still has its hold
    // and must give it back on leaving.
    button->SetInteractable(false);
    PointAt(AWAY);
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
    PointAt(ON_BOTH);
    EXPECT_EQ(DialogueGUI::progressBlock, 1) << "entering a control that cannot be clicked";
    // The inner control holds nothing at this point, so disabling it takes nothing off; the outer
    // one gives back the last hold.
    innerBlock->SetEnabled(false);
    outerBlock->SetEnabled(false);
    EXPECT_EQ(DialogueGUI::progressBlock, 0);
}

} // namespace
