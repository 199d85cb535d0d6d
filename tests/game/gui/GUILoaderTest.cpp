/*
 * Checks how the loader makes, stacks, finds and loses GUI elements, using a small registry of
 * test templates. Loading a name creates an instance under the loader's container and points the
 * record at it; destroying that instance empties the record. The tests watch this from three
 * sides: the container's children, the look-up by name and the open and close events. Destruction
 * is asked for first and completed by a later frame, so most tests step the engine before they
 * count.
 */
#include "game/support/GUILoaderTestSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/gui/AlphaGroup.h"
#include "engine/gui/Button.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/services/ContentError.h"
#include "game/gui/GUIElementInstance.h"
#include "game/gui/GUIObject.h"
#include "game/gui/ViewableGUI.h"
#include "game/state/CorvaneException.h"

#include <algorithm>
#include <array>

using namespace corvane;
using namespace corvane::game;
using namespace corvane::game::testing;

namespace corvane::game::testing {

// An element that takes half a second to appear and to go, and closes itself when hidden.
class FadingPanel : public Component, public GUIObject {
public:
    Sequence Show() override {
        co_await WaitSeconds(0.5);
        GetObject()->GetComponent<AlphaGroup>()->SetAlpha(1);
    }
    // Destroys its own element as the last step, so whoever starts this sequence has nothing left
    // to clean up and must not use the panel once it has ended.
    Sequence Hide() override {
        co_await WaitSeconds(0.5);
        GetObject()->GetComponent<AlphaGroup>()->SetAlpha(0);
        GUIElementInstance::DestroyElement(this);
    }
};
// Registers the type so that a template can name it as a component.
CORVANE_COMPONENT(FadingPanel);

} // namespace corvane::game::testing

namespace {

// Gives the element's position among the siblings, or -1 when it is not in the stack, null
// included.
int IndexOf(const std::vector<Object*>& stack, const Object* element) {
    auto it = std::find(stack.begin(), stack.end(), element);
    return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
}

TEST_F(LoaderTest, InstancesAreStackedInRegistryOrderWhateverTheOrderOfOpening) {
    // Registry order: Toolbar, Tutorial, Confirmation, ..., Painting.
    std::array<std::string, 3> order{"Painting", "Confirmation", "Tutorial"};
    // next_permutation stops at the last order in sorting sequence, so starting from the sorted
    // one is what makes the loop cover all six.
    std::sort(order.begin(), order.end());
    do {
        SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2]);
        for (auto& name : order)
            loader->LoadGUIElement(name);
        auto stack = Stack();
        // Three loaded elements and the toolbar, which is there from the start.
        ASSERT_EQ(stack.size(), 4u);
        EXPECT_EQ(IndexOf(stack, loader->GetGUIElement("Toolbar")), 0);
        EXPECT_EQ(IndexOf(stack, loader->GetGUIElement("Tutorial")), 1);
        EXPECT_EQ(IndexOf(stack, loader->GetGUIElement("Confirmation")), 2);
        EXPECT_EQ(IndexOf(stack, loader->GetGUIElement("Painting")), 3);
        // Clears the three before the next round. Without the frame that follows, the old
        // instances could still be among the children and spoil the count.
        for (const char* name : {"Tutorial", "Confirmation", "Painting"})
            Object::Destroy(loader->GetGUIElement(name));
        Step();
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(LoaderTest, LoadingANameTwiceMakesTwoInstancesAndTheRecordFollowsTheNewest) {
    Object* first = loader->LoadGUIElement("Tutorial");
    Object* second = loader->LoadGUIElement("Tutorial");
    EXPECT_NE(first, second);
    EXPECT_EQ(loader->GetGUIElement("Tutorial"), second);

    // A Ref notices when its object is destroyed, which the plain pointer could not show.
    Ref<Object> firstRef(first);
    Object::Destroy(second);
    // The record does not fall back on the older instance: it follows the newest one and then
    // reads as none.
    EXPECT_EQ(loader->GetGUIElement("Tutorial"), nullptr) << "already once destruction is asked";
    Step();
    EXPECT_EQ(loader->GetGUIElement("Tutorial"), nullptr);
    ASSERT_TRUE(firstRef) << "the older instance stays until it destroys itself";
    EXPECT_EQ(firstRef->Parent(), loader->Container());
    // Two openings but a single close, since the first instance is still there.
    EXPECT_EQ((std::vector<std::string>{"gui-open:Toolbar", "gui-open:Tutorial",
                                        "gui-open:Tutorial", "gui-close:Tutorial"}),
              events);
}

TEST_F(LoaderTest, AnElementNeverOpenedReadsAsNoneButAnUnknownNameRaises) {
    EXPECT_EQ(loader->GetGUIElement("Painting"), nullptr);
    EXPECT_EQ(loader->GetGUIElement<Image>("Painting"), nullptr);
    size_t before = loader->Container()->ChildCount();
    // The second and third names differ from a real one by case and by a trailing space, so the
    // look-up has to match exactly.
    for (const char* unknown : {"Nothing", "painting", "Painting "}) {
        SCOPED_TRACE(unknown);
        std::string message = std::string("The GUI \"") + unknown +
                              "\" does not exist but an attempt was made to access it.";
        try {
            loader->GetGUIElement(unknown);
            ADD_FAILURE() << "GetGUIElement did not raise";
        } catch (const DoesntExistException& e) {
            EXPECT_EQ(e.what(), message);
        }
        try {
            loader->LoadGUIElement(unknown);
            ADD_FAILURE() << "LoadGUIElement did not raise";
        } catch (const DoesntExistException& e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_THROW(loader->LoadGUIElement<Image>(unknown), DoesntExistException);
        // Preparing an unknown name gives null, where loading it or looking it up raises.
        EXPECT_EQ(loader->PrepareGUIElement(unknown), nullptr);
    }
    // None of the failed attempts may leave a half-made instance behind.
    EXPECT_EQ(loader->Container()->ChildCount(), before);
}

TEST_F(LoaderTest, PreparingGivesTheTemplateWithoutMakingAnInstance) {
    auto doc = loader->PrepareGUIElement("Confirmation");
    ASSERT_NE(doc, nullptr);
    // The document keeps the template's own name, Panel, which is not the name the element is
    // registered under.
    EXPECT_EQ(doc->at("name"), "Panel");
    EXPECT_EQ(loader->GetGUIElement("Confirmation"), nullptr);
    // The one child is the toolbar.
    EXPECT_EQ(loader->Container()->ChildCount(), 1u);
}

TEST_F(LoaderTest, AnInstanceSitsWhereItsTemplateWasAuthored) {
    Object* panel = loader->LoadGUIElement("Painting");
    EXPECT_EQ(panel->Parent(), loader->Container());
    // Being put under the container must not reset or shift the authored position, including its
    // depth of 5.
    EXPECT_EQ(panel->localPosition, (Vec3{0, 0, 5}));
    EXPECT_EQ(RectOf(panel)->AnchoredPosition(), (Vec2{40, -30}));
    // The instance carries the registry name in its own component, apart from the object's name.
    EXPECT_EQ(panel->GetComponent<GUIElementInstance>()->name, "Painting");
}

TEST_F(LoaderTest, AnElementTemplateMayIncludeAnotherTemplate) {
    Object* framed = loader->LoadGUIElement("Framed");
    ASSERT_NE(framed->Find("Inner"), nullptr);
    EXPECT_NE(framed->Find("Inner")->GetComponent<Image>(), nullptr);
}

TEST_F(LoaderTest, AnElementWhoseTemplateIsMissingOrMalformedFailsNamingFileAndElement) {
    struct Case {
        const char* element;
        std::vector<std::string> mentions;
    };
    // The first element has no file and the second has a file with a bad field. In the second case
    // the message also has to give the path to the value inside the JSON.
    for (const Case& c : {Case{"Missing", {"Resources/GUI/Nowhere", "GUI element \"Missing\""}},
                          Case{"Broken",
                               {"Resources/GUI/Broken.json", "/components/0/sizeDelta",
                                "GUI element \"Broken\""}}}) {
        SCOPED_TRACE(c.element);
        try {
            loader->LoadGUIElement(c.element);
            ADD_FAILURE() << "no error";
        } catch (const ContentError& e) {
            for (auto& mention : c.mentions)
                EXPECT_NE(std::string(e.what()).find(mention), std::string::npos) << e.what();
        }
        EXPECT_EQ(loader->GetGUIElement(c.element), nullptr);
    }
    // A known name whose template is absent raises here, unlike an unknown name, for which
    // preparing gives null.
    EXPECT_THROW(loader->PrepareGUIElement("Missing"), ContentError);
    EXPECT_EQ(loader->Container()->ChildCount(), 1u) << "nothing was created";
}

TEST_F(LoaderTest, TheStartUpInstanceIsTheRecordsInstanceAndComesBackOnReload) {
    Object* toolbar = loader->GetGUIElement("Toolbar");
    ASSERT_NE(toolbar, nullptr);
    // The record has to point at the object the root template brought along, not at a second copy.
    EXPECT_EQ(toolbar, engine->GetScene().Find("GUI Root/Elements/Toolbar"));
    EXPECT_EQ(events, std::vector<std::string>{"gui-open:Toolbar"});

    loader->LoadGUIElement("Tutorial");
    Ref<Object> before(toolbar);
    // The reload is only requested here and happens during the next frame.
    engine->RequestReload();
    Step();
    EXPECT_FALSE(before);
    ASSERT_TRUE(GUILoader::instance);
    // The old loader went with its scene, so the fixture's pointer has to be renewed before it is
    // used again.
    loader = GUILoader::instance.Get();
    EXPECT_NE(loader->GetGUIElement("Toolbar"), nullptr);
    // The tutorial was opened by hand and not by the root template, so a reload does not bring it
    // back.
    EXPECT_EQ(loader->GetGUIElement("Tutorial"), nullptr);
}

TEST_F(LoaderTest, TheViewableClosesItselfFromItsCloseControl) {
    auto* viewable = loader->LoadGUIElement<ViewableGUI>("Viewable");
    ASSERT_NE(viewable, nullptr);
    EXPECT_EQ(loader->GetGUIElement<ViewableGUI>("Viewable"), viewable);
    ASSERT_TRUE(viewable->imageModule);
    // The typed look-up takes the instance itself only; the typed load searches below it.
    EXPECT_EQ(loader->GetGUIElement<Button>("Viewable"), nullptr);
    // This is a real load: it makes a second viewable, and the record now follows that one.
    EXPECT_NE(loader->LoadGUIElement<Button>("Viewable"), nullptr);
    Object* newest = loader->GetGUIElement("Viewable");

    newest->Find("Close")->GetComponent<Button>()->Press();
    Step();
    EXPECT_EQ(loader->GetGUIElement("Viewable"), nullptr);
    // The press acts on the instance the button belongs to. The older viewable is no longer in the
    // record but still lives.
    ASSERT_TRUE(Ref<ViewableGUI>(viewable)) << "the first instance was not the one closed";
    viewable->Close();
    Step();
    // The older instance reports its close too, although the record had already moved on from it.
    EXPECT_EQ(std::count(events.begin(), events.end(), "gui-close:Viewable"), 2);
    EXPECT_EQ(loader->Container()->ChildCount(), 1u);
}

TEST_F(LoaderTest, AfterHideHasRunToItsEndTheElementReadsAsNone) {
    auto* panel = loader->LoadGUIElement<FadingPanel>("Fading");
    ASSERT_NE(panel, nullptr);
    auto* group = panel->GetObject()->GetComponent<AlphaGroup>();
    SequenceHandle show = panel->StartSequence(panel->Show());
    // Four frames of 0.125 seconds make exactly the half second that Show() waits. The value has
    // an exact binary form, so no rounding can cost an extra frame.
    Step(4, 0.125);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    EXPECT_FALSE(show.IsRunning());

    GUIObject* asObject = panel;
    // Hide() is called through the interface and started on the panel itself, as code that knows
    // just the GUIObject would have it.
    panel->StartSequence(asObject->Hide());
    Step(3, 0.125);
    // After 0.375 of the 0.5 seconds the element still has to be found. The frame after this one
    // completes the wait and destroys it.
    EXPECT_NE(loader->GetGUIElement<FadingPanel>("Fading"), nullptr);
    Step(1, 0.125);
    EXPECT_EQ(loader->GetGUIElement<FadingPanel>("Fading"), nullptr);
    EXPECT_EQ(events.back(), "gui-close:Fading");
}

} // namespace
