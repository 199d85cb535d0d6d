/*
 * Checks how layout groups, size fitters and aspect fitters place and size rectangles. Changing a
 * setting marks the layout dirty, and rectangles move at the next canvas flush or RebuildNow; At
 * flushes before it reads, while a direct WorldRect shows the state as it stands. Group puts its
 * lower-left corner at (100, 100), and as y grows upwards, children aligned to the top hang from
 * 100 plus the group's height.
 */
#include "GuiTestSupport.h"

#include "engine/gui/LayoutGroup.h"
#include "engine/gui/SpriteInfo.h"

#include <map>

using namespace corvane;
using namespace corvane::testing;

namespace {

class LayoutTest : public GuiTest {
protected:
    // Keeps the new group in vgroup or hgroup for the test to configure; the other pointer stays
    // null, and a second group of the same kind would replace the first.
    Object* Group(bool vertical, Vec2 size) {
        Object* o = AddRect(root, "Group", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, size});
        if (vertical)
            vgroup = o->AddComponent<VerticalLayoutGroup>();
        else
            hgroup = o->AddComponent<HorizontalLayoutGroup>();
        return o;
    }
    Rect At(Object* o) {
        canvas->FlushLayout();
        return RectOf(o)->WorldRect();
    }
    HorizontalLayoutGroup* hgroup = nullptr;
    VerticalLayoutGroup* vgroup = nullptr;
};

// The group's top is 200, so A sits at y 200 - 8 - 40 = 152, and B starts after A and the spacing,
// at 105 + 100 + 10 = 215. Once centred, A lies (100 - 8 - 40) / 2 = 26 above the group's bottom.
TEST_F(LayoutTest, HorizontalGroupPlacesChildrenWithSpacingAndPadding) {
    Object* g = Group(false, {500, 100});
    hgroup->SetSpacing(10);
    hgroup->SetPadding({5, 0, 8, 0});
    hgroup->SetChildForceExpand(false, false);
    Object* a = AddRect(g, "A", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}});
    Object* b = AddRect(g, "B", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 60}});
    // Upper-left alignment: from the left padding, at the top padding.
    ExpectRect(At(a), {105, 152, 100, 40});
    ExpectRect(At(b), {215, 132, 50, 60});

    // Changing the spacing rearranges on the next flush, not before.
    hgroup->SetSpacing(20);
    EXPECT_TRUE(canvas->HasDirtyLayout());
    ExpectRect(At(b), {225, 132, 50, 60});
    EXPECT_FALSE(canvas->HasDirtyLayout());

    // Centre alignment puts the block of children in the middle of the spare room.
    hgroup->SetChildAlignment(ChildAlignment::MiddleCentre);
    // Width of the block: 100 + 20 + 50 = 170 of 495 inside; offset (495 - 170) / 2 after 5.
    ExpectRect(At(a), {100 + 5 + 162.5f, 100 + 26, 100, 40});
}

TEST_F(LayoutTest, RebuildNowArrangesTheGroupWithoutWaitingForTheCanvas) {
    Object* g = Group(false, {500, 100});
    hgroup->SetChildForceExpand(false, false);
    AddRect(g, "A", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}});
    Object* b = AddRect(g, "B", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 60}});
    ExpectRect(At(b), {200, 140, 50, 60});
    hgroup->SetSpacing(30);
    // Read without At, since a flush would already apply the new spacing.
    ExpectRect(RectOf(b)->WorldRect(), {200, 140, 50, 60});
    hgroup->RebuildNow();
    ExpectRect(RectOf(b)->WorldRect(), {230, 140, 50, 60});
}

// Of the 300 in height, A takes 50 and the spacing 10. B gets the remaining 240: its preferred 80
// and the spare 160, which its flexibleHeight claims.
TEST_F(LayoutTest, VerticalGroupControlsAndExpandsChildrenWhenAsked) {
    Object* g = Group(true, {200, 300});
    vgroup->SetSpacing(10);
    vgroup->SetChildControl(true, true);
    vgroup->SetChildForceExpand(true, false);
    Object* a = AddRect(g, "A", {});
    auto* ea = a->AddComponent<LayoutElement>();
    ea->preferredHeight = 50;
    Object* b = AddRect(g, "B", {});
    auto* eb = b->AddComponent<LayoutElement>();
    eb->preferredHeight = 80;
    eb->flexibleHeight = 1;
    // A keeps its preferred height; B takes the rest; both fill the width.
    ExpectRect(At(a), {100, 350, 200, 50});
    ExpectRect(At(b), {100, 100, 200, 240});
}

// A child gets 50 + 0.5 x (100 - 50) = 75, so the second one starts at 100 + 75 = 175.
TEST_F(LayoutTest, ShrinksTowardsMinimumSizesWhenRoomIsShort) {
    Object* g = Group(false, {150, 50});
    hgroup->SetChildControl(true, false);
    hgroup->SetChildForceExpand(false, false);
    std::vector<Object*> kids;
    for (int i = 0; i < 2; ++i) {
        Object* k =
            AddRect(g, "K" + std::to_string(i), {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 50}});
        auto* e = k->AddComponent<LayoutElement>();
        e->minWidth = 50;
        e->preferredWidth = 100;
        kids.push_back(k);
    }
    // 150 of 200 preferred: half way from the minimums (100) to the preferred sizes (200).
    EXPECT_FLOAT_EQ(At(kids[0]).width, 75);
    EXPECT_FLOAT_EQ(At(kids[1]).x, 175);
}

// The group's top is 400. B starts at 400 - 50 - 50 = 300, drops to 250 when A grows to 100, and
// rises to 350 while A is hidden. Placed first, B keeps 350 and A ends at 250.
TEST_F(LayoutTest, ChildrenChangingRearrangeTheGroup) {
    Object* g = Group(true, {200, 300});
    vgroup->SetChildForceExpand(false, false);
    Object* a = AddRect(g, "A", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {200, 50}});
    Object* b = AddRect(g, "B", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {200, 50}});
    EXPECT_FLOAT_EQ(At(b).y, 300);

    RectOf(a)->SetSizeDelta({200, 100}); // a child grows
    EXPECT_FLOAT_EQ(At(b).y, 250);
    a->SetActive(false); // a child is hidden
    EXPECT_FLOAT_EQ(At(b).y, 350);
    a->SetActive(true);
    b->SetSiblingIndex(0); // reordering is noticed in the next frame
    scene.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(At(b).y, 350);
    EXPECT_FLOAT_EQ(At(a).y, 250);
    auto* ignored = a->AddComponent<LayoutElement>();
    ignored->ignoreLayout = true;
    // ignoreLayout is assigned directly, so SetDirty is what reports the change.
    ignored->SetDirty();
    // The anchor is at the group's left edge and the pivot in the middle, so x becomes 100 + 7 -
    // 200 / 2 = 7.
    RectOf(a)->SetAnchoredPosition({7, 7});
    EXPECT_FLOAT_EQ(At(a).x, 7); // left where it was put
}

// B, the last child, takes the left edge at 100, and A follows its 60 units at 160.
TEST_F(LayoutTest, ReverseArrangementStartsFromTheLastChild) {
    Object* g = Group(false, {300, 50});
    hgroup->SetChildForceExpand(false, false);
    hgroup->SetReverseArrangement(true);
    Object* a = AddRect(g, "A", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {40, 50}});
    Object* b = AddRect(g, "B", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {60, 50}});
    EXPECT_FLOAT_EQ(At(b).x, 100);
    EXPECT_FLOAT_EQ(At(a).x, 160);
}

TEST_F(LayoutTest, SizeFitterGrowsABoxWithItsChildren) {
    Object* g = Group(true, {200, 10});
    vgroup->SetPadding({10, 10, 10, 10});
    vgroup->SetSpacing(5);
    vgroup->SetChildControl(true, true);
    auto* fitter = g->AddComponent<ContentSizeFitter>();
    fitter->SetFit(ContentSizeFitter::FitMode::Unconstrained,
                   ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 3; ++i) {
        Object* row = AddRect(g, "Row" + std::to_string(i), {});
        row->AddComponent<LayoutElement>()->preferredHeight = 30;
    }
    // 10 + 3 x 30 + 2 x 5 + 10.
    EXPECT_FLOAT_EQ(At(g).height, 120);
    // A change of 0.1 in two gaps adds just 0.2 to the height, and even so small a difference must
    // be applied.
    vgroup->SetSpacing(5.1f);
    EXPECT_NEAR(At(g).height, 120.2f, 1e-4);
}

// Serves sprite sizes from a map; a path that is not in it has no size, which NativeSize passes on
// as an empty value.
struct FixedSprites : SpriteInfoProvider {
    std::map<std::string, Vec2> sizes;
    std::optional<Vec2> SpriteSize(const AssetPath& sprite) override {
        auto it = sizes.find(sprite.path);
        if (it == sizes.end())
            return std::nullopt;
        return it->second;
    }
};

TEST_F(LayoutTest, ImagesReportTheirSpritesNativeSize) {
    FixedSprites sprites;
    sprites.sizes["Icons/Key"] = {64, 32};
    SetSpriteInfoProvider(&sprites);
    Object* g = Group(false, {500, 100});
    hgroup->SetChildControl(true, true);
    hgroup->SetChildForceExpand(false, false);
    Object* icon = AddImage(g, "Icon", {});
    icon->GetComponent<Image>()->SetSprite({"Icons/Key"});
    // The native size replaces Icon's 100 by 100 rectangle, and y is 200 - 32 = 168.
    ExpectRect(At(icon), {100, 168, 64, 32});
    Object* loose = AddImage(root, "Loose", {});
    loose->GetComponent<Image>()->SetSprite({"Icons/Key"});
    loose->GetComponent<Image>()->SetNativeSize();
    EXPECT_EQ(RectOf(loose)->SizeDelta(), (Vec2{64, 32}));
    loose->GetComponent<Image>()->SetSprite({"Icons/Missing"});
    EXPECT_FALSE(loose->GetComponent<Image>()->NativeSize().has_value());
    // sprites is a local variable, so the provider must be taken out before it goes out of scope.
    SetSpriteInfoProvider(nullptr);
}

struct AspectCase {
    AspectRatioFitter::AspectMode mode;
    // Supplies the controlling side in the first two modes; the two parent modes take their size
    // from the parent.
    Vec2 startSize;
    Rect expected; // inside a 400 x 200 parent at (100, 100)
};

// Names the case in test listings (gtest would print its bytes).
void PrintTo(const AspectCase& c, std::ostream* out) {
    *out << "mode " << int(c.mode) << " from " << c.startSize.x << "x" << c.startSize.y;
}

class AspectFitting : public LayoutTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(AspectFitting, KeepsTheRatio) {
    const AspectCase& c = GetParam();
    Object* parent = AddRect(root, "Parent", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}});
    Object* frame =
        AddRect(parent, "Frame", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, c.startSize});
    auto* fitter = frame->AddComponent<AspectRatioFitter>();
    fitter->SetAspectRatio(4.0f / 3.0f);
    fitter->SetAspectMode(c.mode);
    ExpectRect(At(frame), c.expected);
    RectOf(parent)->SetSizeDelta({800, 200}); // the parent resizing refits
    canvas->FlushLayout();
    EXPECT_NEAR(RectOf(frame)->WorldRect().width / RectOf(frame)->WorldRect().height, 4.0f / 3.0f,
                1e-4);
}

// Frame is centred on (300, 200). Width 120 gives height 90, so it starts at 300 - 60 = 240 and
// 200 - 45 = 155; height 60 gives width 80. Fitting inside is limited by the height of 200, while
// enveloping takes the width of 400 and stands 300 high, past the parent.
INSTANTIATE_TEST_SUITE_P(
    Modes, AspectFitting,
    ::testing::Values(
        AspectCase{
            AspectRatioFitter::AspectMode::WidthControlsHeight, {120, 10}, {240, 155, 120, 90}},
        AspectCase{
            AspectRatioFitter::AspectMode::HeightControlsWidth, {10, 60}, {260, 170, 80, 60}},
        AspectCase{
            AspectRatioFitter::AspectMode::FitInParent, {10, 10}, {166.6667f, 100, 266.6667f, 200}},
        AspectCase{AspectRatioFitter::AspectMode::EnvelopeParent, {10, 10}, {100, 50, 400, 300}}));

// With 1280 pixels for 1920 units, the height is 1024 x 1.5 = 1536 units. The frame needs 1080 of
// them, which leaves (1536 - 1080) / 2 = 228 below it.
TEST_F(LayoutTest, ScreenSizeChangesRefitFrames) {
    Object* frame = AddRect(root, "Frame", {});
    auto* fitter = frame->AddComponent<AspectRatioFitter>();
    fitter->SetAspectMode(AspectRatioFitter::AspectMode::FitInParent);
    fitter->SetAspectRatio(16.0f / 9.0f);
    ExpectRect(At(frame), {0, 0, 1920, 1080});
    Canvas::SetScreenSize({1280, 1024}); // canvas 1920 x 1536: letterboxed top and bottom
    ExpectRect(At(frame), {0, 228, 1920, 1080});
}

} // namespace
