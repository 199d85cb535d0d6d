// The battle map: where tokens stand for grids and screens of several sizes, their icons by
// type, blinking, and faulty maps and tokens.

#include "game/support/ReasoningTestSupport.h"

#include "engine/gui/Canvas.h"
#include "engine/gui/Image.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/LayoutRebuilder.h"
#include "engine/gui/RectTransform.h"
#include "game/trial/BattleMapDisplay.h"
#include "game/trial/BattleMapToken.h"

namespace corvane::game::testing {
namespace {

// Puts battle maps up, partly through script nodes and partly by loading the display directly, and
// checks the tokens on them against positions worked out by hand. Both helpers look the display up
// again on every call, so a test sees whichever map is live at that moment. Screen size is static
// state shared with other tests, so it is put back before the base fixture is taken down.
class BattleMapTest : public ReasoningTest {
protected:
    void TearDown() override {
        Canvas::SetScreenSize({1920, 1080});
        ReasoningTest::TearDown();
    }
    BattleMapDisplay* Map() { return Live<BattleMapDisplay>(GUILoader::BATTLE_MAP); }
    // Dereferences the map without a check, so it may only be called while one is on screen. The
    // tests index the result and rely on it following the order in which the script loaded the
    // tokens.
    std::vector<BattleMapToken*> Tokens() {
        return Map()->GetObject()->GetComponentsInChildren<BattleMapToken>();
    }
};

TEST_F(BattleMapTest, TokensShowTheIconOfTheirTypeAtTheirGridPoint) {
    Run("Map", 10);
    BattleMapDisplay* map = Map();
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->battleMapAspect->AspectRatio(), 2) << "the picture is 400 by 200";
    EXPECT_EQ(map->battleMap->Sprite().path, "Art/Map");
    const std::vector<BattleMapToken*> tokens = Tokens();
    ASSERT_EQ(tokens.size(), 4u);
    struct Case {
        const char* type;
        Vec2 anchor;
        const char* icon;
    };
    // Grid rows count down from the top while anchors count up from the bottom, so the anchor is x
    // / width and (height - y) / height. On this grid of 10 by 8, the last token at (2, 2) gets 2
    // / 10 = 0.2 and (8 - 2) / 8 = 0.75. Types are matched in any case, and one without an icon of
    // its own falls back to the plain token picture.
    const Case cases[] = {{"Killer", {0.5f, 0.5f}, "Art/Killer"},
                          {"VICTIM", {0, 0}, "Art/Victim"},
                          {"witness", {1, 1}, "Art/Witness"},
                          {"Bystander", {0.2f, 0.75f}, "Art/Token"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].type);
        // The type is kept as the script spelled it, although the icon is chosen without regard to
        // case.
        EXPECT_EQ(tokens[i]->tokenType, cases[i].type);
        EXPECT_EQ(tokens[i]->imageModule->Sprite().path, cases[i].icon);
        const RectTransform* rect = tokens[i]->rectTrans.Get();
        EXPECT_FLOAT_EQ(rect->AnchorMin().x, cases[i].anchor.x);
        EXPECT_FLOAT_EQ(rect->AnchorMin().y, cases[i].anchor.y);
        // Equal anchors pin the token to a point, so it moves with the picture but does not
        // stretch with it.
        EXPECT_EQ(rect->AnchorMin(), rect->AnchorMax());
    }
    // Both edges of the grid are legal places: y may be 8 and x may be 10 on a grid of 10 by 8.
    EXPECT_EQ(EventsOf("token"), (Names{R"({"blink":false,"name":"Killer","x":5,"y":4})",
                                        R"({"blink":true,"name":"VICTIM","x":0,"y":8})",
                                        R"({"blink":true,"name":"witness","x":10,"y":0})",
                                        R"({"blink":false,"name":"Bystander","x":2,"y":2})"}));
}

TEST_F(BattleMapTest, ATokenStandsOnItsCellForEveryGridAndScreenSize) {
    struct Grid {
        int width, height, x, y;
    };
    // The last grid puts the token on the far corner, where x equals the width and y the height,
    // which is the bottom right of the picture. The third uses the top right corner of a single
    // cell.
    const Grid grids[] = {{10, 8, 3, 2}, {3, 3, 1, 2}, {1, 1, 1, 0}, {16, 9, 16, 9}};
    const Vec2 screens[] = {{1920, 1080}, {1280, 720}, {800, 600}, {1080, 1920}};
    for (const Vec2& screen : screens)
        for (const Grid& g : grids) {
            SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)) +
                         " grid " + std::to_string(g.width) + "x" + std::to_string(g.height));
            Canvas::SetScreenSize(screen);
            Step();
            auto* map = loader->LoadGUIElement<BattleMapDisplay>(GUILoader::BATTLE_MAP);
            map->LoadBattleMap(AssetPath{"Art/Map"}, g.width, g.height);
            BattleMapToken* token = map->LoadToken("killer", false, g.x, g.y);
            ASSERT_NE(token, nullptr);
            Step();
            // The world rectangles below are only meaningful once layout has run for this screen
            // size and this token, so it is forced here.
            LayoutRebuilder::ForceRebuild(map->GetObject()->GetComponent<RectTransform>());
            const Rect picture =
                map->battleMap->GetObject()->GetComponent<RectTransform>()->WorldRect();
            EXPECT_NEAR(picture.width / picture.height, 2, 0.01) << "the picture keeps its shape";
            const Rect shown = token->rectTrans->WorldRect();
            // The template sets the token 10 units above its point, the canvas scales units.
            const float scale =
                picture.width /
                map->battleMap->GetObject()->GetComponent<RectTransform>()->LocalRect().width;
            // For the token at (3, 2) on the grid of 10 by 8 this is 0.3 of the width from the
            // left and 6 / 8 = 0.75 of the height from the bottom, plus the scaled offset.
            const Vec2 expected{
                picture.x + picture.width * float(g.x) / float(g.width),
                picture.y + picture.height * float(g.height - g.y) / float(g.height) + 10 * scale};
            EXPECT_NEAR(shown.Centre().x, expected.x, 0.5);
            EXPECT_NEAR(shown.Centre().y, expected.y, 0.5);
            // The map is taken down in each round, so the next grid is not measured against a
            // display that still carries this token.
            GUIElementInstance::DestroyElement(map);
            Step();
        }
}

TEST_F(BattleMapTest, ABlinkingTokenIsShownForItsFirstHalfSecondThenHiddenInTurn) {
    Run("Map", 1);
    std::vector<BattleMapToken*> tokens = Tokens();
    ASSERT_EQ(tokens.size(), 4u);
    // The script loads the first token as steady and the second as blinking, so the steady one
    // shows that the blink does not spill over to its neighbours.
    BattleMapToken* steady = tokens[0];
    BattleMapToken* blinking = tokens[1];
    const float expected[] = {1, 0, 1, 0, 1};
    for (int half = 0; half < 5; ++half) {
        SCOPED_TRACE(half);
        // The samples fall about 15, 45, 75, 105 and 135 frames in, well away from each change, so
        // the single frame already spent in Run cannot tip a result.
        Step(half == 0 ? 15 : 30); // the middle of each half second
        EXPECT_EQ(blinking->imageModule->GetColour().a, expected[half]);
        EXPECT_EQ(steady->imageModule->GetColour().a, 1);
    }
}

TEST_F(BattleMapTest, FaultyMapsAndTokensAreReportedWithTheirPlaceAndTheScriptGoesOn) {
    Run("MapBad", 30);
    EXPECT_EQ(lines.texts, Names{"After."});
    const Names errors = Errors();
    // The errors are compared in the order they are raised. On a grid of 4 by 4 a coordinate may
    // run from 0 to 4 inclusive, so 5 and -1 are the faults here, while the 1 beside each is fine.
    const char* expected[] = {"LoadToken: no battle map is on screen",
                              "BattleMap: the picture \"Art/Nowhere\" does not exist",
                              "LoadToken: (5, 1) lies outside the map's grid of 4 by 4",
                              "LoadToken: (1, -1) lies outside"};
    // The second "UnloadBattleMap" is no fault: a restored game has no map to take away.
    ASSERT_EQ(errors.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(errors[i].find(expected[i]), std::string::npos) << errors[i];
        EXPECT_NE(errors[i].find("node \"MapBad\""), std::string::npos) << errors[i];
    }
    EXPECT_EQ(Map(), nullptr);
}

} // namespace
} // namespace corvane::game::testing
