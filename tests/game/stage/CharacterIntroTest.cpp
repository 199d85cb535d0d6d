/*
 * Plays a character's introduction card from start to end in a small world built from JSON and
 * checks it frame by frame at 1/60 s. The fixture registers the portrait, starts the world, then
 * instantiates the card under "Main/Cards"; Show starts the sequence, which takes its first step
 * at once, so Show followed by Steps(n) has played n + 1 frames. The phases run in a fixed order:
 * 20 frames of picture, 10 of the name's bar and 10 of the occupation's, then half a second in
 * which input is ignored, then a wait for progress or autoplay. The frame counts in the tests are
 * sums of these phases, so a change to one length shifts the numbers in the tests after it.
 */
#include "game/support/StoryCardTestSupport.h"

#include "engine/core/Template.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "game/stage/CharacterIntro.h"
#include "game/state/CorvaneException.h"
#include "game/state/GameStateHandler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::game;

namespace {

constexpr float DT = 1.0f / 60;

// The text is a fragment of a JSON list and ends in a comma, so it is valid only with another
// entry placed after it.
const char* CHARACTERS = R"(
  {"name": "Characters", "components": [{"type": "CharacterLibrary", "characterList": [
      {"name": "Aster Vale", "displayName": "Aster", "occupation": "Detective",
       "colour": [0.2, 0.3, 0.4, 1], "template": "Assets/Resources/Characters/Aster.json"}]}]},
  {"name": "State", "components": [{"type": "GameStateHandler"}]},)";

// The top offset of -120 differs from the card's own -40, which lets a test see whose height is
// used. "normal" stands first in the list, and that position makes it the picture.
const char* PORTRAIT = R"({"name": "Aster", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0],
     "offsetMax": [0, -120]},
    {"type": "CharacterPortrait", "emotions": [
        {"emotion": "normal", "baseSprite": "Art/Aster/normal"},
        {"emotion": "happy", "baseSprite": "Art/Aster/happy"}]}]})";

// The positions here are where the parts come to rest: x 300 for the picture, 90 for the name, 150
// for the occupation. The picture starts with alpha 0 and the bars with a height scale of 0, so a
// part whose phase has not come stays unseen.
const char* INTRO = R"({"name": "Char Intro", "components": [
    {"type": "RectTransform"},
    {"type": "CharacterIntro", "occupationHolder": "Occupation", "occupationBar": "Occupation/Bar",
     "occupationText": "Occupation/Text", "nameHolder": "Name", "nameBar": "Name/Bar",
     "nameText": "Name/Text", "charHolder": "Character", "charGroup": "Character",
     "charImage": "Character/Picture", "charShadow": "Character/Shadow", "background": "Background"}],
  "children": [
    {"name": "Background", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"name": "Character", "position": [300, 0, 0], "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "offsetMax": [-80, -40]},
        {"type": "AlphaGroup", "alpha": 0}],
     "children": [
        {"name": "Shadow", "components": [{"type": "RectTransform"}, {"type": "Image", "colour": [0, 0, 0, 0.5]}]},
        {"name": "Picture", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
    {"name": "Name", "position": [90, 250, 0], "components": [{"type": "RectTransform"}], "children": [
        {"name": "Bar", "scale": [1, 0, 1], "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
    {"name": "Occupation", "position": [150, 150, 0], "components": [{"type": "RectTransform"}], "children": [
        {"name": "Bar", "scale": [1, 0, 1], "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]})";

struct CharacterIntroTest : ::testing::Test {
    fxtest::StoryCardWorld cards{CHARACTERS};
    CharacterIntro* intro = nullptr;
    Ref<Object> element;
    SequenceHandle running;

    // The portrait is registered before the world starts and the card is created after it, so the
    // library and the resource are in place when Show looks the character up. The two names given
    // to Start are the ones Heard reports later.
    void SetUp() override {
        cards.world.Resource("Characters/Aster.json", PORTRAIT);
        cards.Start({"Char Intro", "Char Intro Cards"});
        element = Instantiate(cards.world.scene(), nlohmann::json::parse(INTRO), "Char Intro.json",
                              cards.world.scene().Find("Main/Cards"));
        intro = element->GetComponent<CharacterIntro>();
    }
    Object* Part(const char* path) const { return element->Find(path); }
    // The name is given in lower case on purpose: each test that calls Show also relies on the
    // lookup ignoring case.
    void Show() { running = cards.world.scene().StartSequence(intro->ShowChar("aster vale")); }
    void Steps(int frames, bool progress = false) {
        for (int i = 0; i < frames; ++i)
            cards.Step(progress);
    }
};

TEST_F(CharacterIntroTest, TheBackgroundTakesTheCharactersColour) {
    intro->LoadBackgroundColour("Aster Vale");
    EXPECT_EQ(Part("Background")->GetComponent<Image>()->GetColour(),
              (Colour{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_THROW(intro->LoadBackgroundColour("Nobody"), DoesntExistException);
}

TEST_F(CharacterIntroTest, ThePictureIsThePortraitsFirstBodyAtThePortraitsHeight) {
    Show();
    EXPECT_EQ(Part("Character/Picture")->GetComponent<Image>()->Sprite().path, "Art/Aster/normal");
    EXPECT_EQ(Part("Character/Shadow")->GetComponent<Image>()->Sprite().path, "Art/Aster/normal");
    // Only the height comes from the portrait: y changes from -40 to -120 while x keeps the card's
    // own -80.
    EXPECT_EQ(RectOf(Part("Character"))->OffsetMax(), (Vec2{-80, -120}));
    EXPECT_EQ(Part("Name/Text")->GetComponent<Text>()->GetText(), "Aster");
    EXPECT_EQ(Part("Occupation/Text")->GetComponent<Text>()->GetText(), "Detective");
}

TEST_F(CharacterIntroTest, AnOccupationOverrideOfTheRecordIsShownInstead) {
    // The override is keyed by the record's spelling while Show asks for "aster vale", and the two
    // must still meet. It is added before Show because the text is already checked after the first
    // step.
    GameStateHandler::instance->gameState.occupationOverrides.push_back({"Aster Vale", "Retired"});
    Show();
    EXPECT_EQ(Part("Occupation/Text")->GetComponent<Text>()->GetText(), "Retired");
}

TEST_F(CharacterIntroTest, ThePictureSlidesInOverAThirdOfASecondThenTheShadowAndTheBarsFollow) {
    Show();
    auto* group = Part("Character")->GetComponent<AlphaGroup>();
    Object* picture = Part("Character");
    EXPECT_EQ(cards.Heard(), (std::vector<std::string>{"Char Intro"}));
    // The slide follows half a cosine wave over 20 frames. The first step covers 0.5 - 0.5 *
    // cos(pi / 20), about 0.0062 of the 100 units, so x is near 399.38.
    EXPECT_NEAR(picture->localPosition.x, 400 - 100 * (0.5f - 0.5f * std::cos(3.14159265f / 20)),
                1e-3)
        << "the first step is taken at once, from 100 to the right";
    // With the step taken by Show this makes 20 frames, the whole slide. The second sound must
    // wait for the next frame, in which the shadow and the name's bar take their first step.
    Steps(19);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    EXPECT_EQ(cards.Heard().size(), 1u);
    Steps(1);
    EXPECT_EQ(picture->localPosition.x, 300.0f);
    EXPECT_EQ(cards.Heard(), (std::vector<std::string>{"Char Intro", "Char Intro Cards"}));
    EXPECT_EQ(Part("Character/Shadow")->localPosition, (Vec3{-20, 0, 0}));
    // One of ten steps gives 0.1. The shadow's alpha runs up to 1, not to the 0.5 written in the
    // card.
    EXPECT_NEAR(Part("Character/Shadow")->GetComponent<Image>()->GetColour().a, 0.1f, 1e-5);
    EXPECT_NEAR(Part("Name/Bar")->localScale.y, 0.1f, 1e-5);
    Steps(9);
    EXPECT_EQ(Part("Character/Shadow")->GetComponent<Image>()->GetColour().a, 1.0f);
    EXPECT_EQ(Part("Name/Bar")->localScale.y, 1.0f);
    EXPECT_EQ(Part("Occupation/Bar")->localScale.y, 0.0f)
        << "the occupation's bar grows after the name's";
    Steps(10);
    EXPECT_EQ(Part("Occupation/Bar")->localScale.y, 1.0f);
}

// The move has two parts: a quick one over 900 of the 1000 units, then a slow glide over the last
// 100. The occupation mirrors it, ten frames later, from the other side.
TEST_F(CharacterIntroTest, TheNameSnapsToATenthOfItsWayOutThenGlidesInAtNoMoreThanItsTopSpeed) {
    Show();
    Object* name = Part("Name");
    EXPECT_EQ(name->localPosition.x, 90 + 1000.0f) << "starts a thousand units to the right";
    Steps(30); // picture and name bar
    // The name goes from 1090 to 190, and 90 of those 900 units are covered in its first frame.
    // Nine more frames bring it to 190.
    EXPECT_NEAR(name->localPosition.x, 1090 - 90, 1e-3) << "the first of six steps, at once";
    Steps(9);
    EXPECT_NEAR(name->localPosition.x, 90 + 100, 1e-3) << "a sixth of a second later";
    Steps(10);
    EXPECT_NEAR(Part("Occupation")->localPosition.x, 150 - 100, 1e-3)
        << "the occupation, from the left";
    float before = name->localPosition.x;
    for (int i = 0; i < 600; ++i) {
        Steps(1);
        const float now = name->localPosition.x;
        // The top speed is 10 units a second, about 0.167 a frame, with a little room for
        // rounding. Over 600 frames that allows at most 100 units, just the distance left, and the
        // name may neither turn back nor pass its resting place at 90.
        ASSERT_LE(before - now, 10 * DT + 1e-4f) << "frame " << i;
        ASSERT_GE(before - now, 0.0f) << "frame " << i;
        before = now;
    }
    EXPECT_LT(before, 90 + 100 - 40.0f) << "ten seconds of gliding covered most of the way";
    EXPECT_GT(before, 90.0f);
    EXPECT_GT(Part("Occupation")->localPosition.x, 50.0f);
    EXPECT_LT(Part("Occupation")->localPosition.x, 150.0f);
}

TEST_F(CharacterIntroTest, ProgressCountsOnlyAfterHalfASecondOnceTheBarsHaveGrown) {
    Show();
    // Show and these steps make 41 frames, so the 40 of the picture and bars are over and the half
    // second has begun. The 29 pressed frames finish its 30; a press in them must not be
    // remembered, as the unpressed frame after them shows.
    Steps(40); // picture, then both bars
    Steps(29, true);
    EXPECT_TRUE(running.IsRunning()) << "pressed during the half second";
    Steps(1);
    EXPECT_TRUE(running.IsRunning());
    Steps(1, true);
    EXPECT_FALSE(running.IsRunning());
    EXPECT_TRUE(element) << "the command removes the intro, not the intro itself";
}

TEST_F(CharacterIntroTest, WithAutoplayTheIntroEndsAfterTheAutoplayDelay) {
    cards.SetAutoPlay(true);
    Show();
    // This reaches frame 71, the first after the half second. The autoplay delay of 90 frames then
    // ends on frame 161, after 89 steps and one more.
    Steps(70);
    EXPECT_TRUE(running.IsRunning());
    Steps(89);
    EXPECT_TRUE(running.IsRunning());
    Steps(1);
    EXPECT_FALSE(running.IsRunning()) << "one and a half seconds after the half second";
}

TEST_F(CharacterIntroTest, AnIntroDestroyedWhileItWaitsLetsTheCommandGoOn) {
    Show();
    // Frame 76 lies beyond the half second, so the sequence is waiting for progress that never
    // comes. Only noticing that the card is gone can end it.
    Steps(75);
    ASSERT_TRUE(running.IsRunning());
    Object::DestroyImmediate(element.Get());
    Steps(1);
    EXPECT_FALSE(running.IsRunning());
}

} // namespace
