// The act break's answer to its save question.

#include "game/support/StoryTestSupport.h"

#include "engine/core/Object.h"

namespace corvane::game::testing {
namespace {

class ActBreakTest : public StoryTest {};

TEST_F(ActBreakTest, AnsweringNoEndsTheWaitOnTheNextFrame) {
    loader->waiting = true;
    // Answer 1 is No: no save screen opens, and the wait is ended one frame later, not inside the
    // call.
    loader->ActBreakResolve(1);
    EXPECT_TRUE(loader->waiting);
    Step(1);
    EXPECT_FALSE(loader->waiting);
    EXPECT_EQ(loader->GetGUIElement(GUILoader::SAVE_LOAD), nullptr);
}

TEST_F(ActBreakTest, AnsweringYesWaitsUntilTheSaveScreenHasGoneAndOneFrameMore) {
    loader->waiting = true;
    loader->ActBreakResolve(0);
    Object* screen = loader->GetGUIElement(GUILoader::SAVE_LOAD);
    ASSERT_NE(screen, nullptr);
    // The wait has no time limit within these 120 frames; it depends on the screen.
    Step(120);
    EXPECT_TRUE(loader->waiting);
    Object::Destroy(screen);
    // The first frame after the destruction still waits, and the second ends it.
    Step(1);
    EXPECT_TRUE(loader->waiting);
    Step(1);
    EXPECT_FALSE(loader->waiting);
}

} // namespace
} // namespace corvane::game::testing
