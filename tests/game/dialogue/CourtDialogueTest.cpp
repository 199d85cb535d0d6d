// Lines spoken in a trial: the courtroom shows each speaker's view, a dramatic line of the defence
// or the prosecution cuts to it under a close-up, everyone else stands at the witness stand, and
// the emotions read in a speaker's eyes come up on the emotion display when the text is complete.

#include "game/support/CourtTestSupport.h"

#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Text.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/stage/CloseUpLoader.h"
#include "game/stage/EmotionDisplay.h"
#include "script/Compiler.h"

namespace corvane::game::courttest {
namespace {

using View = CourtroomHandler::View;

// The world is declared before the court because members are initialised in that order and loading
// the court needs the world.
struct CourtDialogueTest : ::testing::Test {
    CourtWorld world;
    CourtroomHandler& court = world.LoadCourt();

    // Compiles the lines as one dialogue node and starts it. A failed compile ends only this
    // helper, and the test itself goes on.
    void Play(const std::string& body) {
        auto result = script::Compile({{"court.yarn", "title: Start\n---\n" + body + "\n===\n"}});
        ASSERT_TRUE(result.Succeeded()) << result.errors[0].ToString();
        DialogueRunner::instance->SetProject(result.project);
        // The line loader must take up the new project before the dialogue starts, since the first
        // line is run from the start call.
        LineLoader::instance->UpdateProject();
        DialogueRunner::instance->StartDialogue("Start");
    }
    /// Steps until the line with `text` is being typed (or `limit` frames pass).
    void UntilTyping(const std::string& text, int limit = 400) {
        // The text box holds the whole line while it is still being revealed, so finding the text
        // means typing has begun, not that it is complete. Running out of frames marks the test as
        // failed but does not stop it.
        for (int i = 0; i < limit; ++i) {
            world.Step();
            Text* shown = DialogueGUI::instance->dialogueText.Get();
            if (shown && shown->GetText().find(text) != std::string::npos)
                return;
        }
        ADD_FAILURE() << "never typed: " << text;
    }
};

TEST_F(CourtDialogueTest, EachSpeakerBringsTheirViewAndTalksInIt) {
    // Lines marked autoprog move on without a click. The last one is not marked, so the dialogue
    // stays on it for the checks after the loop.
    Play("Alder: Defence. #autoprog\n"
         "Victor: Prosecution. #autoprog\n"
         "Judge: Bench. #autoprog #emo:Angry\n"
         "Pip: Helper. #autoprog\n"
         "Dorian: Witness. #autoprog\n"
         "Alder: Done.");
    struct Step {
        const char* text;
        View view;
        // The defence and the prosecution are reached by moving the view, the others by a cut; the
        // event reports the opposite, so it is compared negated.
        bool panned;
    } steps[] = {{"Defence.", View::Defense, true},  {"Prosecution.", View::Prosecution, true},
                 {"Bench.", View::Judge, false},     {"Helper.", View::Assistant, false},
                 {"Witness.", View::Witness, false}, {"Done.", View::Defense, true}};
    for (const Step& s : steps) {
        UntilTyping(s.text);
        EXPECT_EQ(court.currentView, s.view) << s.text;
        EXPECT_EQ(world.Fields("court-view").back()["cut"], !s.panned) << s.text;
        EXPECT_EQ(DialogueGUI::instance->GetAlpha(), 1.0f) << "shown again after the change";
    }
    // The view is back on the defence, but the witness's portrait stays loaded. The script's short
    // name "Dorian" has become the character's full name.
    ASSERT_TRUE(world.portraits().currentChar);
    EXPECT_EQ(world.portraits().currentCharName, "Dorian Hale") << "the witness took the stand";
    EXPECT_TRUE(court.defense->talking);
}

TEST_F(CourtDialogueTest, TheJudgesLineSetsTheEmotionTheJudgeEnters) {
    Play("Judge: Order! #emo:Angry");
    UntilTyping("Order!");
    ASSERT_TRUE(court.judge);
    EXPECT_EQ(court.judge->currentEmotion.emotion, "Angry");
    EXPECT_TRUE(court.judge->talking);
}

TEST_F(CourtDialogueTest, ADramaticLineCutsUnderACloseUpAndTheNextLineTakesItAway) {
    CloseUpLoader& closeUps = *CloseUpLoader::instance;
    Play("Victor: Objection! #dramatic #emo:Angry #autoprog\nVictor: Calmly now.");
    UntilTyping("Objection!");
    ASSERT_TRUE(closeUps.portInst);
    EXPECT_EQ(court.currentView, View::Prosecution);
    // An ordinary line of the prosecution pans to it, as the test of each speaker shows; the
    // dramatic tag turns the same change into a cut.
    EXPECT_EQ(world.Fields("court-view").back()["cut"], true);
    EXPECT_TRUE(closeUps.portInst->talking) << "the close-up speaks the line";
    EXPECT_EQ(closeUps.portInst->currentEmotion.emotion, "Angry");
    // Only one of the two figures of the same speaker moves its mouth: the close-up now, and the
    // one in the courtroom once the close-up is gone.
    EXPECT_FALSE(court.prosecutor->talking);
    UntilTyping("Calmly now.");
    // The portrait and its background are separate objects, and both must be gone by the time the
    // next line is typed.
    EXPECT_FALSE(closeUps.portInst);
    EXPECT_FALSE(closeUps.backInst);
    EXPECT_TRUE(court.prosecutor->talking);
}

TEST_F(CourtDialogueTest, EmotionsReadInTheEyesShowWhenTheTextIsCompleteAndHideAtTheNextLine) {
    EmotionDisplay& display = *EmotionDisplay::instance;
    auto* group = display.GetObject()->GetComponent<AlphaGroup>();
    Play("Dorian: I saw nothing. #eye:Sad,Scared #autoprog\nDorian: Nothing at all.");
    UntilTyping("I saw nothing.");
    EXPECT_EQ(world.Count("emotion-display"), 0) << "not while typing";
    UntilTyping("Nothing at all.");
    // The display came up between the two lines, after the first was complete and before the
    // second began, so one event is recorded by now.
    ASSERT_EQ(world.Count("emotion-display"), 1);
    // The tag's "Scared" is reported under "fear"; emotions not named in the tag are reported as
    // false.
    EXPECT_EQ(world.Fields("emotion-display")[0],
              (nlohmann::json{{"happy", false}, {"sad", true}, {"angry", false}, {"fear", true}}));
    EXPECT_TRUE(display.pulsers.empty()) << "the next line hides it";
    // The pulsers are removed at once, but the group's alpha is given half a second to reach zero.
    world.Step(30);
    EXPECT_EQ(group->Alpha(), 0.0f);
}

} // namespace
} // namespace corvane::game::courttest
