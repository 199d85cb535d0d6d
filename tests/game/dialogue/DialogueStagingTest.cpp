// A speaker's line brings the speaker on stage through the portrait handler, fills the profile
// from the character library and lets the portrait talk while the text types.

#include "game/support/StageTestSupport.h"

#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "game/dialogue/DialogueGUI.h"
#include "game/dialogue/DialogueRunner.h"
#include "game/dialogue/LineLoader.h"
#include "game/effects/ScreenShaker.h"
#include "game/state/GameStateHandler.h"
#include "script/Compiler.h"

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::stagetest;

namespace {

// Hangs a DialogueGUI into the stage that StageWorld builds. The runner and the loader are that
// world's own, reached through their instance pointers; the fixture makes neither.
struct DialogueStagingTest : ::testing::Test {
    StageWorld world;
    DialogueGUI* gui = nullptr;
    Text* nameplate = nullptr;
    Text* occupation = nullptr;
    Text* age = nullptr;
    Text* art = nullptr;

    // The parent owns the new object; the returned pointer is good for as long as the world keeps
    // it.
    Text* AddText(Object* parent, const char* name) {
        Object* o = parent->AdoptChild(std::make_unique<Object>(name));
        o->AddComponent<RectTransform>()->SetSizeDelta({600, 60});
        return o->AddComponent<Text>();
    }

    void SetUp() override {
        Object* box = world.scene().Find("Main/Stage/Dialogue Box");
        ASSERT_NE(box, nullptr);
        auto object = std::make_unique<Object>("Dialogue");
        object->AddComponent<RectTransform>();
        gui = object->AddComponent<DialogueGUI>();
        // The move empties the local pointer, so the texts are added through the one AdoptChild
        // returns.
        Object* added = box->AdoptChild(std::move(object));
        gui->dialogueText = AddText(added, "Text");
        nameplate = AddText(added, "Name");
        occupation = AddText(added, "Occupation");
        age = AddText(added, "Age");
        art = AddText(added, "Art");
        gui->nameplateText = nameplate;
        gui->occupation = occupation;
        gui->age = age;
        gui->arcaneArt = art;
        gui->typeDelay = 0.05f;
        // The GUI gets three frames in the scene before the runner knows of it, so no line can
        // reach it sooner.
        world.Step(3);
        DialogueRunner::instance->AddView(*gui);
    }

    void Play(const std::string& body) {
        auto result = script::Compile({{"staging.yarn", "title: Start\n---\n" + body + "\n===\n"}});
        ASSERT_TRUE(result.Succeeded()) << result.errors[0].ToString();
        // UpdateProject takes no argument, so the runner must hold the new project before it is
        // called, and both come before the first line.
        DialogueRunner::instance->SetProject(result.project);
        LineLoader::instance->UpdateProject(); // the loader records positions in this project
        DialogueRunner::instance->StartDialogue("Start");
    }
    // Null while nobody is on stage. Asked for anew at each check, as the portrait can change from
    // line to line.
    CharacterPortrait* OnStage() { return world.current(); }
};

TEST_F(DialogueStagingTest,
       SpeakerNamedByFirstNameComesOnStageInTheTaggedEmotionAndTalksWhileTyping) {
    Play("Wren: Hello there #emo:sad");
    world.Step(4);
    ASSERT_NE(OnStage(), nullptr);
    // The script says Wren, and the handler finds the full name from it, while the nameplate keeps
    // the short one.
    EXPECT_EQ(world.handler().currentCharName, "Wren Ashby");
    EXPECT_EQ(nameplate->GetText(), "Wren");
    // Fourteen frames in, the ten letters at three frames each are still typing, so the portrait
    // must be talking.
    world.Step(10);
    EXPECT_EQ(OnStage()->currentEmotion.emotion, "Sad");
    EXPECT_TRUE(OnStage()->talking);
    world.Step(60); // the text completes
    EXPECT_FALSE(OnStage()->talking);
}

TEST_F(DialogueStagingTest, TheEmotionTheNextLineGivesASpeakerOnStageIsAnnouncedToItsLayers) {
    // The sprites a layer has been told to expect, as plain paths. The layer must exist, so call
    // this with somebody on stage.
    const auto upcoming = [](const Ref<Image>& layer) {
        std::vector<std::string> paths;
        for (const AssetPath& sprite : layer.Get()->UpcomingSprites())
            paths.push_back(sprite.path);
        return paths;
    };
    const auto has = [](const std::vector<std::string>& paths, const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    // Gives up after 600 frames without failing; the checks that follow then do.
    const auto stepUntilShown = [&](const std::string& text) {
        for (int frame = 0;
             frame < 600 && gui->dialogueText->GetText().find(text) == std::string::npos; ++frame)
            world.Step();
    };
    Play("Wren: One. #emo:Normal #autoprog\nWren: Two. #autoprog\nWren: Three. #emo:Sad "
         "#autoprog\nWren: Four.");
    world.Step(4);
    ASSERT_NE(OnStage(), nullptr);
    // The line after this one, "Two.", names no emotion, and Sad is two lines off: the
    // announcement looks just one line ahead.
    EXPECT_FALSE(has(upcoming(OnStage()->baseImage), "Art/Wren/sad"));
    stepUntilShown("Two.");
    EXPECT_TRUE(has(upcoming(OnStage()->baseImage), "Art/Wren/sad")) << "\"Three.\" follows";
    EXPECT_TRUE(has(upcoming(OnStage()->overlay), "Art/Wren/overlay_tear"));
    EXPECT_TRUE(has(upcoming(OnStage()->face), "Art/Wren/sad_talk1")) << "its talk comes at once";
    EXPECT_FALSE(has(upcoming(OnStage()->face), "Art/Wren/sad_blink1"));
    EXPECT_EQ(OnStage()->currentEmotion.emotion, "Normal") << "only announced";
    stepUntilShown("Three.");
    EXPECT_EQ(OnStage()->currentEmotion.emotion, "Sad");
    // "Four." names no emotion, so nothing has the layer expect the one just left.
    EXPECT_FALSE(has(upcoming(OnStage()->baseImage), "Art/Wren/normal"));
}

TEST_F(DialogueStagingTest, TheEmotionsTheFirstLinesOfAChoicesOptionsGiveAreAnnouncedBeforeIt) {
    // Whichever is chosen, its first line comes next: the speaker on stage expects each.
    const auto upcoming = [](const Ref<Image>& layer) {
        std::vector<std::string> paths;
        for (const AssetPath& sprite : layer.Get()->UpcomingSprites())
            paths.push_back(sprite.path);
        return paths;
    };
    const auto has = [](const std::vector<std::string>& paths, const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    // Only Cry gives Wren a new emotion, and a command stands before its line, so the look ahead
    // has to pass it. Stay opens with the protagonist, and Leave jumps to another node. The body
    // closes Start itself and opens Elsewhere, which Play's ending then closes.
    Play("Wren: Hello. #emo:Normal #autoprog\n"
         "Wren: Pick one.\n"
         "-> Stay\n"
         "    Alder: (Not her.)\n"
         "-> Cry\n"
         "    <<Console \"a command first\">>\n"
         "    Wren: Oh. #emo:Sad\n"
         "-> Leave\n"
         "    <<jump Elsewhere>>\n"
         "===\n"
         "title: Elsewhere\n"
         "---\n"
         "Wren: Not read. #emo:Normal");
    world.Step(4);
    ASSERT_NE(OnStage(), nullptr);
    for (int frame = 0;
         frame < 600 && gui->dialogueText->GetText().find("Pick") == std::string::npos; ++frame)
        world.Step();
    EXPECT_TRUE(has(upcoming(OnStage()->baseImage), "Art/Wren/sad"));
    EXPECT_TRUE(has(upcoming(OnStage()->face), "Art/Wren/sad_talk1"));
    EXPECT_EQ(OnStage()->currentEmotion.emotion, "Normal") << "only announced";
}

TEST_F(DialogueStagingTest, TheProtagonistSpeakingLeavesTheStageAsItWas) {
    Play("Wren: One #autoprog\nAlder: Two");
    world.Step(40);
    // Kept to compare the pointer later: the very same portrait has to stay, not a new one of the
    // same character.
    CharacterPortrait* wren = OnStage();
    ASSERT_NE(wren, nullptr);
    world.Step(60);
    EXPECT_EQ(nameplate->GetText(), "Alder");
    EXPECT_EQ(OnStage(), wren);
    EXPECT_EQ(world.handler().currentCharName, "Wren Ashby");
}

TEST_F(DialogueStagingTest, ProfileShowsTheLibraryDataWithTheAgeReducedAndTheOccupationOverridden) {
    // The override goes by the full name, although the script calls him Alder.
    GameStateHandler::OverrideOccupation("Alder Penwick", "Suspect");
    Play("Alder: Hi #ageminus:5");
    world.Step(4);
    // His age in the library is 27, and the tag takes 5 off for this line.
    EXPECT_EQ(age->GetText(), "Age: 22");
    EXPECT_EQ(occupation->GetText(), "Occupation: Suspect");
}

TEST_F(DialogueStagingTest, AliasHidesTheProfileAndNoportraitTakesTheCurrentPortraitOff) {
    Play("Wren: One #autoprog\nWren: Two #alias:Masked_Figure #noportrait");
    world.Step(4);
    ASSERT_NE(OnStage(), nullptr);
    // The first line has three letters and goes on by itself, so sixty frames are ample to reach
    // the second.
    world.Step(60);
    EXPECT_EQ(nameplate->GetText(), "Masked Figure");
    EXPECT_EQ(age->GetText(), "Age: ???");
    EXPECT_EQ(OnStage(), nullptr);
}

TEST_F(DialogueStagingTest, EachLinesTagsFillTheNameplateAndTheProfile) {
    struct Case {
        const char* line;
        const char* nameplate;
        const char* occupation;
        const char* age;
        const char* art;
    };
    // The lines play as one script, so a row also shows that nothing of the row before stays
    // behind. Alder is 27: #ageminus:2 gives 25, and of two such tags the last one counts, 27 - 3
    // = 24. An alias hides the profile even against #occup. Where there is no value, the label
    // stands alone.
    const Case cases[] = {
        {"Alder: One", "Alder", "Occupation: Defence attorney", "Age: 27", "Arcane Art: "},
        {"Alder: Two #occup:Detective #ageminus:2 #eye:Happy", "Alder", "Occupation: Detective",
         "Age: 25", "Arcane Art: "},
        {"Alder: Three #ageminus:1 #ageminus:3", "Alder", "Occupation: Defence attorney", "Age: 24",
         "Arcane Art: "},
        {"Alder: Four #alias:The_Lawyer #occup:Detective", "The Lawyer", "Occupation: ???",
         "Age: ???", "Arcane Art: ???"},
        {"Wren: Five #occup:Painter #emo:sad", "Wren", "Occupation: Painter",
         "Age: ", "Arcane Art: "},
        {"Stranger: Six", "Stranger", "Occupation: ", "Age: ", "Arcane Art: "},
    };
    std::string body;
    for (const Case& c : cases)
        body += std::string(c.line) + " #autoprog\n";
    // The closing line has no #autoprog and stays up, so the dialogue does not end right behind
    // the last case.
    Play(body + "Narrator: End.");
    for (const Case& c : cases) {
        // Cuts out the spoken words: "Alder: Two #occup:Detective" loses the name, colon and
        // space, then the tags from " #" on, leaving "Two". Without a tag, find returns npos and
        // the whole rest is kept.
        std::string text = std::string(c.line).substr(std::string(c.line).find(':') + 2);
        text = text.substr(0, text.find(" #"));
        for (int i = 0; i < 200 && gui->dialogueText->GetText().find(text) == std::string::npos;
             ++i)
            world.Step();
        // Lets the profile follow the text. Even the shortest line types for nine frames, so it is
        // still up when the fields are read.
        world.Step(2);
        EXPECT_EQ(nameplate->GetText(), c.nameplate) << c.line;
        EXPECT_EQ(occupation->GetText(), c.occupation) << c.line;
        EXPECT_EQ(age->GetText(), c.age) << c.line;
        EXPECT_EQ(art->GetText(), c.art) << c.line;
    }
}

TEST_F(DialogueStagingTest, MonologueInBracketsKeepsTheMouthStill) {
    Play("Wren: (Quiet now.)");
    // The nine letters alone need 27 frames, so the text is still typing and the mouth is still
    // because of the brackets.
    world.Step(20);
    ASSERT_NE(OnStage(), nullptr);
    EXPECT_FALSE(OnStage()->talking);
}

TEST_F(DialogueStagingTest, ShakeTagAndShakeMarkEachShakeTheScreen) {
    Object* stage = world.scene().Find("Main/Stage");
    auto* shaker = stage->AddComponent<ScreenShaker>();
    shaker->defaultShakeTime = 0.05f; // three frames, so the two shakes stay apart
    world.Step(2);
    // Makes sure the shaker whose frames are counted is the one the game uses.
    ASSERT_EQ(ScreenShaker::instance.Get(), shaker);
    // Reads the flag before it steps, so a shake that starts within Play is counted from its first
    // frame. The sixty frames also let one shake end before the next script plays.
    auto framesShaking = [&] {
        int frames = 0;
        for (int i = 0; i < 60; ++i, world.Step())
            frames += shaker->shaking;
        return frames;
    };
    Play("Wren: Hi #shake");
    EXPECT_EQ(framesShaking(), 3);
    // This time the shake comes from a mark within the text instead of a tag; the last script has
    // the same words without it and must not shake at all.
    Play("Narrator: Calm[s/]then");
    EXPECT_EQ(framesShaking(), 3);
    Play("Narrator: Calm then");
    EXPECT_EQ(framesShaking(), 0);
}

} // namespace
