/*
 * Scenes of objects and components are stepped by hand, and the tests check which lifecycle hooks
 * ran, what lookups return and which references still hold. Recorder components write each hook
 * call to a shared journal, which the fixture empties before every test, so an expected list is
 * the whole history in order. Destroying an object or component takes effect at the end of the
 * next step, so tests step once before looking for the result. Clearing a scene, or ending its
 * life, destroys its objects at once.
 */
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;

namespace {

// Shared by all recorders in the program. Objects still alive when a test ends may add lines as
// its scene is torn down, and the next SetUp wipes them.
std::vector<std::string> journal;

struct Recorder : Component {
    // Set after AddComponent returns, so lines written while the component is being added still
    // carry the default tag.
    std::string tag = "r";
    void OnCreate() override { journal.push_back(tag + ":create"); }
    void OnEnable() override { journal.push_back(tag + ":enable"); }
    void OnStart() override { journal.push_back(tag + ":start"); }
    void OnUpdate() override { journal.push_back(tag + ":update"); }
    void OnDisable() override { journal.push_back(tag + ":disable"); }
    void OnDestroy() override { journal.push_back(tag + ":destroy"); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    Scene scene;
    static constexpr double DT = 1.0 / 60.0;
};

TEST_F(SceneTest, HooksRunInLifecycleOrder) {
    Object* o = scene.CreateObject("A");
    o->AddComponent<Recorder>();
    scene.Step(DT);
    scene.Step(DT);
    // Deactivating first gives the disable line, and the destruction that follows must not add a
    // second one. The destroy line comes from the step after it.
    o->SetActive(false);
    Object::Destroy(o);
    scene.Step(DT);
    EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:update",
                                                 "r:update", "r:disable", "r:destroy"}));
}

// Overrides no update hook, so a scene has no reason to keep calling it once it has started.
struct Idle : Component {
    void OnStart() override { journal.push_back("idle:start"); }
};
// Overrides nothing itself. It guards against deciding that a component has no update by looking
// only at its own class and not at its bases.
struct InheritsItsUpdate : Recorder {};

TEST_F(SceneTest, ComponentsThatDoNothingEachFrameLeaveTheUpdatesOfThoseThatDoInOrder) {
    // Enough idle components that the frame's list is compacted while the others update.
    std::vector<Object*> idle;
    std::vector<Recorder*> updating;
    for (int i = 0; i < 150; ++i) {
        Object* o = scene.CreateObject("O" + std::to_string(i));
        o->AddComponent<Idle>();
        // Picks 25, 75 and 125. These are odd, so the later destruction of the even objects leaves
        // them alone, and they are far enough apart for idle entries to be removed between them.
        if (i % 50 == 25) {
            Recorder* r =
                i == 75 ? o->AddComponent<InheritsItsUpdate>() : o->AddComponent<Recorder>();
            r->tag = std::to_string(i);
            updating.push_back(r);
        }
        idle.push_back(o);
    }
    auto frame = [&] {
        // Clearing first also drops the create and enable lines written while the objects were
        // being built, so a frame returns only what its own step did.
        journal.clear();
        scene.Step(DT);
        std::erase(journal, "idle:start");
        return journal;
    };
    // All starts come before the first update, rather than each component starting and updating in
    // turn.
    EXPECT_EQ(frame(), (std::vector<std::string>{"25:start", "75:start", "125:start", "25:update",
                                                 "75:update", "125:update"}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"25:update", "75:update", "125:update"}));
    // Both kinds of gap are made at once: one updating component is switched off and 75 objects
    // go. The other two must keep their order while the list shrinks.
    updating[1]->SetEnabled(false);
    for (int i = 0; i < 150; i += 2)
        Object::Destroy(idle[i]);
    EXPECT_EQ(frame(), (std::vector<std::string>{"25:update", "125:update"}));
    // Switched on again, 75 has to return to its place between 25 and 125 and not join at the end,
    // where only the late one belongs.
    updating[1]->SetEnabled(true);
    Object* late = scene.CreateObject("Late");
    late->AddComponent<Idle>();
    late->AddComponent<Recorder>()->tag = "late";
    // Three frames are thrown away, so that the late component's start is past and any tidying of
    // the list has happened before the order is checked.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(frame(),
              (std::vector<std::string>{"25:update", "75:update", "125:update", "late:update"}));
}

TEST_F(SceneTest, InactiveParentKeepsChildComponentsFromRunningUntilActivated) {
    Object* parent = scene.CreateObject("P");
    parent->SetActive(false);
    // The child gets its component while outside any scene and under no parent. Joining an
    // inactive parent creates the component but neither enables nor starts it, and activating the
    // parent later does both without creating it again.
    auto child = std::make_unique<Object>("C");
    child->AddComponent<Recorder>();
    parent->AdoptChild(std::move(child));
    scene.Step(DT);
    EXPECT_EQ(journal, (std::vector<std::string>{"r:create"}));
    parent->SetActive(true);
    scene.Step(DT);
    EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:update"}));
}

TEST_F(SceneTest, RefsReadNoneOnceTheTargetIsDestroyed) {
    Object* parent = scene.CreateObject("P");
    Object* child = parent->AdoptChild(std::make_unique<Object>("C"));
    Ref<Recorder> component = child->AddComponent<Recorder>();
    Ref<Object> childRef = child;
    // Copied from another Ref rather than from the pointer, to show that a copy follows the target
    // itself and is emptied with it.
    Ref<Object> copy = childRef;
    // Only the parent is named, but the child and the child's component go with it.
    Object::Destroy(parent);
    EXPECT_TRUE(component); // destruction is carried out at the end of the frame
    scene.Step(DT);
    EXPECT_FALSE(component);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(scene.Find("P"), nullptr);
}

TEST_F(SceneTest, FindsByPathAndComponentTypeIncludingInactiveWhenAsked) {
    Object* root = scene.CreateObject("Root");
    Object* a = root->AdoptChild(std::make_unique<Object>("A"));
    Object* b = a->AdoptChild(std::make_unique<Object>("B"));
    b->AddComponent<Recorder>();
    // B stays active in its own right and is hidden only by its parent. Path lookups still find
    // it, while component lookups pass it over unless asked to include inactive objects.
    a->SetActive(false);
    EXPECT_EQ(scene.Find("/Root/A/B"), b);
    // From B, one step up is A and two are Root, from where the path goes down again to A.
    EXPECT_EQ(b->Find("../../A"), a);
    EXPECT_EQ(root->Find("A/Missing"), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Recorder>(true), nullptr);
    EXPECT_EQ(b->RelativePathFrom(root), "A/B");
    EXPECT_EQ(a->RelativePathFrom(b), "..");
}

TEST_F(SceneTest, SiblingIndexCanBeMovedAndIsClamped) {
    Object* root = scene.CreateObject("Root");
    for (auto n : {"x", "y", "z"})
        root->AdoptChild(std::make_unique<Object>(n));
    // Index 5 is past the end of three children and is taken as 2, so x, y, z becomes y, z, x.
    root->Child(0)->SetSiblingIndex(5);
    EXPECT_EQ(root->Child(0)->Name(), "y");
    EXPECT_EQ(root->Child(2)->Name(), "x");
    EXPECT_EQ(root->Child(2)->SiblingIndex(), 2);
    root->Child(2)->SetAsFirstSibling();
    EXPECT_EQ(root->Child(0)->Name(), "x");
}

TEST_F(SceneTest, WorldPositionFollowsTheParentChain) {
    Object* root = scene.CreateObject("Root");
    root->localPosition = {10, 0, 0};
    root->localScale = {2, 2, 1};
    Object* child = root->AdoptChild(std::make_unique<Object>("C"));
    child->localPosition = {1, 3, 0};
    // Parent position plus scale times local position: 10 + 2 x 1 = 12 and 0 + 2 x 3 = 6. Setting
    // the world position runs this backwards, so x becomes (0 - 10) / 2 = -5.
    EXPECT_EQ(child->WorldPosition(), (Vec3{12, 6, 0}));
    child->SetWorldPosition({0, 0, 0});
    EXPECT_EQ(child->localPosition, (Vec3{-5, 0, 0}));
}

TEST_F(SceneTest, ClearDestroysEverythingAndRunsDestroyHooks) {
    Object* o = scene.CreateObject("A");
    Ref<Recorder> r = o->AddComponent<Recorder>();
    // No step follows: Clear carries out the destruction itself, unlike Object::Destroy.
    scene.Clear();
    EXPECT_FALSE(r);
    EXPECT_TRUE(scene.Roots().empty());
    EXPECT_EQ(journal.back(), "r:destroy");
}

TEST(SceneClearHooks, RunAfterEveryClearOnceTheObjectsAreGone) {
    // These are static because the hook captures nothing, and because it stays registered after
    // the test, when local variables would be gone.
    static int clears = 0;
    static bool objectsGone = false;
    static Scene* watched = nullptr;
    Scene::AddClearHook([] {
        ++clears;
        // The null test comes first so that scenes cleared by later tests do not make the hook
        // read a scene that no longer exists.
        objectsGone = watched && watched->RootList().empty();
    });
    {
        Scene scene;
        watched = &scene;
        scene.CreateObject("A");
        scene.Clear();
        EXPECT_EQ(clears, 1);
        EXPECT_TRUE(objectsGone);
        scene.CreateObject("B");
    }
    EXPECT_EQ(clears, 2) << "destroying a scene clears it";
    watched = nullptr;
}

TEST_F(SceneTest, ComponentDestroyedAloneLeavesItsObject) {
    Object* o = scene.CreateObject("A");
    Ref<Recorder> r = o->AddComponent<Recorder>();
    Component::Destroy(r.Get());
    scene.Step(DT);
    EXPECT_FALSE(r);
    EXPECT_EQ(o->Components().size(), 0u);
    EXPECT_EQ(scene.Find("A"), o);
}

} // namespace

namespace {

struct Hoverable {
    // The virtual destructor makes the type polymorphic, which a run-time cast needs. It is not a
    // Component, so a lookup has to reach it through the component's dynamic type.
    virtual ~Hoverable() = default;
    int hovers = 0;
};
struct Button : Component, Hoverable {
    int presses = 0;
};
struct IconButton : Button {};
struct Label : Component {};

} // namespace

// Lookups by type are remembered per dynamic type; asking again, on other objects and through a
// second base (whose part lies at an offset) must give the same answers as the first time.
TEST_F(SceneTest, FindsComponentsByTheirOwnTypeABaseOrASecondBaseEveryTime) {
    Object* a = scene.CreateObject("A");
    Label* label = a->AddComponent<Label>();
    IconButton* icon = a->AddComponent<IconButton>();
    Object* b = scene.CreateObject("B");
    Button* button = b->AddComponent<Button>();
    // The first round fills whatever is remembered and the next two read it back. Misses are asked
    // for again too, since a remembered absence must not turn into a match.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(a->GetComponent<Label>(), label);
        EXPECT_EQ(a->GetComponent<Button>(), icon);
        EXPECT_EQ(a->GetComponent<IconButton>(), icon);
        // The cast moves the pointer to the Hoverable part of the button, so a lookup returning
        // the component's own address would fail here.
        EXPECT_EQ(a->GetComponent<Hoverable>(), static_cast<Hoverable*>(icon));
        EXPECT_EQ(b->GetComponent<Hoverable>(), static_cast<Hoverable*>(button));
        EXPECT_EQ(b->GetComponent<Button>(), button);
        EXPECT_EQ(b->GetComponent<IconButton>(), nullptr);
        EXPECT_EQ(b->GetComponent<Label>(), nullptr);
    }
    // Writing through the found pointer and reading through the button shows that it points at the
    // real member.
    a->GetComponent<Hoverable>()->hovers = 7;
    EXPECT_EQ(icon->hovers, 7);
    EXPECT_EQ(a->GetComponentsInChildren<Component>().size(), 2u);
}
