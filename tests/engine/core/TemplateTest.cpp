/*
 * Checks that a JSON document becomes a tree of objects in a scene, can be dumped back to JSON,
 * and fails with a ContentError that names the file and the place. Two small components, Marker
 * and Probe, carry the fields under test, and Sample() supplies the document that several tests
 * load, damage or include. Good documents go through Instantiate and are then looked up with
 * Scene::Find; a bad one must throw and leave the scene without roots. Faults in text read from
 * disk are placed by line and column, faults in a parsed document by JSON pointer.
 */
#include "engine/core/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/services/JsonFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace corvane;
using nlohmann::json;

namespace {

enum class Mood { Calm = 0, Angry = 1 };

struct Frame {
    float duration = 0;
    AssetPath sprite;
    void Fields(FieldVisitor& f) {
        f("duration", duration);
        f("sprite", sprite);
    }
};

// Counts its OnCreate calls, so a test can tell one creation from none or from two. It is also the
// component type that Probe::marker must find on the object it names.
struct Marker : Component {
    int created = 0;
    void OnCreate() override { ++created; }
};

// Holds one member for each kind of field under test. The defaults differ from the values in
// Sample(), so a field that the loader skipped would show: count stays 3 instead of 7, for
// example.
struct Probe : Component {
    int count = 3;
    float speed = 1.5f;
    bool loud = false;
    std::string label = "none";
    Colour tint;
    Vec2 size{1, 2};
    Mood mood = Mood::Calm;
    std::vector<Frame> frames;
    Ref<Object> target;
    Ref<Marker> marker;
    std::vector<Ref<Object>> spots;
    // Records what OnCreate saw. It starts false and becomes true only if the target was already
    // bound when OnCreate ran, which a check made after loading could not tell.
    bool targetKnownAtCreate = false;

    // The names here are the JSON keys. Sample(), the pointers in the fault cases and the dumped
    // document all depend on them, so a renamed key must change in each of those places.
    void Fields(FieldVisitor& f) override {
        f("count", count);
        f("speed", speed);
        f("loud", loud);
        f("label", label);
        f("tint", tint);
        f("size", size);
        f("mood", mood);
        f("frames", frames);
        f("target", target);
        f("marker", marker);
        f("spots", spots);
    }
    void OnCreate() override { targetKnownAtCreate = bool(target); }
};

CORVANE_COMPONENT(Marker);
CORVANE_COMPONENT(Probe);

// The references are written in two ways: "Panel/Deep" starts below the object that holds the
// Probe, while "/Panel" has a leading slash. Deep is inactive, so the sample also covers
// references to inactive objects, and the second frame leaves out its sprite to show that a list
// element may be partial.
json Sample() {
    return json::parse(R"({
      "name": "Root",
      "components": [{"type": "Probe", "count": 7, "speed": 0.25, "loud": true, "label": "hi",
                      "tint": "#FF000080", "size": [3, 4], "mood": 1,
                      "frames": [{"duration": 0.5, "sprite": "Sprites/A"}, {"duration": 1}],
                      "target": "Panel/Deep", "marker": "/Panel", "spots": ["Panel", "Panel/Deep"]}],
      "children": [{"name": "Panel", "components": [{"type": "Marker"}],
                    "children": [{"name": "Deep", "active": false, "position": [1, 2]}]}]
    })");
}

TEST(TemplateTest, LoadsEveryFieldKindAndResolvesReferencesBeforeCreation) {
    Scene scene;
    Object* root = Instantiate(scene, Sample(), "sample.json");
    auto* probe = root->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->count, 7);
    EXPECT_FLOAT_EQ(probe->speed, 0.25f);
    EXPECT_TRUE(probe->loud);
    EXPECT_EQ(probe->label, "hi");
    EXPECT_FLOAT_EQ(probe->tint.r, 1.0f);
    // The last two hex digits of #FF000080 are the alpha: 0x80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(probe->tint.a, 128 / 255.0, 1e-6);
    EXPECT_EQ(probe->size, (Vec2{3, 4}));
    EXPECT_EQ(probe->mood, Mood::Angry);
    ASSERT_EQ(probe->frames.size(), 2u);
    EXPECT_EQ(probe->frames[0].sprite.path, "Sprites/A");
    EXPECT_FLOAT_EQ(probe->frames[1].duration, 1.0f);
    // Scene::Find paths begin with the root's own name, unlike the reference paths in the
    // document, which begin below it.
    EXPECT_EQ(probe->target.Get(), scene.Find("Root/Panel/Deep"));
    EXPECT_EQ(probe->marker.Get(), scene.Find("Root/Panel")->GetComponent<Marker>());
    ASSERT_EQ(probe->spots.size(), 2u);
    EXPECT_TRUE(probe->targetKnownAtCreate);
    EXPECT_FALSE(probe->target->ActiveSelf());
    // A position of two numbers leaves z at 0.
    EXPECT_EQ(probe->target->localPosition, (Vec3{1, 2, 0}));
    EXPECT_EQ(scene.Find("Root/Panel")->GetComponent<Marker>()->created, 1);
}

// Compares the dump with a dump of its own reloaded copy, not with Sample(), because a dump need
// not be written as the source was: the sample leaves out keys, such as the second frame's sprite.
// The copy goes into a second scene so that the two trees stay apart.
TEST(TemplateTest, DumpGivesBackWhatWasLoaded) {
    Scene scene;
    Object* root = Instantiate(scene, Sample(), "sample.json");
    json dumped = DumpTemplate(*root);
    Scene other;
    Object* again = Instantiate(other, dumped, "dumped.json");
    EXPECT_EQ(DumpTemplate(*again), dumped);
    // The reference comes back as a path below Root, in the form it was loaded from, and not as
    // the scene path "Root/Panel/Deep".
    EXPECT_EQ(dumped["components"][0]["target"], "Panel/Deep");
}

TEST(TemplateTest, FaultsNameTheFileAndPlaceAndLeaveTheSceneUnchanged) {
    struct Case {
        const char* pointer;
        json value;
        const char* expectedPlace;
        const char* words;
    };
    // The place reported can lie deeper than the value that was changed. With the tint [1, 2, 3]
    // the first number is within 0 to 1 and the second is not, so the error points at /tint/1; the
    // added Marker is reported at its key "odd".
    std::vector<Case> cases = {
        {"/components/0/type", "Nope", "/components/0/type", "unknown component type 'Nope'"},
        {"/components/0/count", "seven", "/components/0/count", "expected an integer"},
        {"/components/0/tint", json::array({1, 2, 3}), "/components/0/tint/1", "outside 0 to 1"},
        {"/components/0/colour", 1, "/components/0/colour", "unknown field 'colour'"},
        {"/components/0/frames/0/duration", true, "/components/0/frames/0/duration",
         "expected a number"},
        {"/components/0/target", "Panel/Missing", "/components/0/target", "names no object"},
        {"/components/0/marker", "Panel/Deep", "/components/0/marker", "without a Marker"},
        {"/children/0/colour", 1, "/children/0/colour", "unknown key 'colour'"},
        {"/components/0/spots/1", 5, "/components/0/spots/1", "expected a path inside"},
        {"/components/0/size/1", "y", "/components/0/size/1", "expected a number"},
        {"/children/0/components/1",
         {{"type", "Marker"}, {"odd", 1}},
         "/children/0/components/1/odd",
         "unknown field 'odd'"},
        {"/children/0/children/0/position", "x", "/children/0/children/0/position",
         "expected a list"},
    };
    for (auto& c : cases) {
        json doc = Sample();
        // Writing through a JSON pointer replaces a value that exists and adds one that does not:
        // "colour" becomes a new key, and index 1 of Panel's one-element component list appends a
        // second component. Each case starts from a fresh Sample(), so the damage does not add up.
        doc[json::json_pointer(c.pointer)] = c.value;
        Scene scene;
        try {
            Instantiate(scene, doc, "Broken.json");
            // ADD_FAILURE records the failure and carries on, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.pointer;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "Broken.json");
            EXPECT_EQ(e.place, c.expectedPlace) << c.pointer;
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
        // Holds even for faults deep in the tree or in a reference, where much of the document has
        // already proved good.
        EXPECT_TRUE(scene.Roots().empty()) << c.pointer;
    }
}

// Tries the depth limit on both ways in, with 20000 levels each. The text is refused by the reader
// and placed by column; the document made in memory never passes the reader, so BuildTemplate
// needs its own limit and places the fault by pointer.
TEST(TemplateTest, NestingTooDeepIsAContentErrorNotAStackOverflow) {
    // As a file: refused while reading, at the bracket that goes too deep.
    auto path = std::filesystem::temp_directory_path() /
                ("corvane-deep-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(path);
        for (int i = 0; i < 20000; ++i)
            out << "{\"children\":[";
        out << "{}";
        for (int i = 0; i < 20000; ++i)
            out << "]}";
    }
    try {
        // The second argument is the name that errors report, which is why the checks expect it
        // and not the temporary path.
        ReadJsonFile(path.string(), "Scenes/Deep.json");
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "Scenes/Deep.json");
        // The 513th bracket is the "{" of the 257th level: 256 levels of 13 characters before it.
        EXPECT_EQ(e.place, "1:" + std::to_string(13 * 256 + 1)) << e.what();
        EXPECT_NE(e.detail.find("nest deeper than"), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);

    // As a document built in memory: the builder stops at its own limit, with the place.
    json deep = json::object();
    // Each pass gives the current object a one-element "children" array and moves the pointer to
    // that new element. The pointer stays valid because no array is touched again once the loop
    // has gone below it.
    json* leaf = &deep;
    for (int i = 0; i < 20000; ++i)
        leaf = &((*leaf)["children"] = json::array({json::object()}))[0];
    try {
        BuildTemplate(deep, "Scenes/Deep.json", {});
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "Scenes/Deep.json");
        // rfind with position 0 matches only at the start of the string, so this is a prefix test.
        EXPECT_EQ(e.place.rfind("/children/0/children/0/", 0), 0u);
        // Each level adds the 11 characters of "/children/0", so the place is 256 × 11 = 2816
        // characters long and ends at the level that was refused.
        EXPECT_EQ(e.place.size(), std::string("/children/0").size() * 256);
        EXPECT_NE(e.detail.find("nest deeper than 256"), std::string::npos) << e.detail;
    }
}

// 66666e66666 is well-formed JSON but far above the largest double, about 1.8e308, so the fault
// comes from converting the number, not from the syntax. Column 19 is its first digit: two spaces,
// the quoted key, the colon, a space, "[0," and another space take up 18.
TEST(TemplateTest, ANumberTooLargeForADoubleIsAContentErrorAtItsPlace) {
    // The process id in the name keeps test processes that run side by side from sharing a file.
    auto path = std::filesystem::temp_directory_path() /
                ("corvane-huge-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << "{\n  \"position\": [0, 66666e66666, 0]\n}\n";
    try {
        ReadJsonFile(path.string(), "Scenes/Main.json");
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "Scenes/Main.json");
        EXPECT_EQ(e.place, "2:19") << e.what();
        EXPECT_NE(e.detail.find("number overflow"), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
}

TEST(TemplateTest, MalformedJsonIsReportedAtLineAndColumn) {
    auto path = std::filesystem::temp_directory_path() /
                ("corvane-malformed-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << "{\n  \"name\": \"A\",\n  \"children\": [,]\n}\n";
    try {
        ReadJsonFile(path.string(), "Scenes/Main.json");
        FAIL() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "Scenes/Main.json");
        EXPECT_EQ(e.place, "3:16");
    }
    std::filesystem::remove(path);
}

} // namespace

namespace {

TEST(TemplateTest, IncludedTemplatesBuildWithTheirOwnReferencesAndTakeTheGivenName) {
    auto part = std::make_shared<const json>(Sample());
    // Stands in for a template loader: it returns the parsed document together with the file name
    // for its errors, and throws for any path but the one it knows.
    TemplateResolver resolver = [&](const std::string& path) {
        if (path != "Parts/Sample")
            throw ContentError("Resources/" + path + ".json", "", "no such template");
        return IncludedTemplate{part, "Resources/Parts/Sample.json"};
    };
    // The first child overrides the included name and position. The second gives no name, so it
    // keeps "Root" from the template, and its "Extra" joins the included children.
    json doc = json::parse(R"({"name": "Scene", "children": [
        {"template": "Parts/Sample", "name": "First", "position": [5, 0]},
        {"template": "Parts/Sample", "children": [{"name": "Extra"}]}]})");
    Scene scene;
    Instantiate(scene, doc, "Main.json", nullptr, resolver);
    Object* first = scene.Find("Scene/First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->localPosition.x, 5);
    // References inside the included part resolve from that part's root. Even "/Panel", with its
    // leading slash, leads to Scene/First/Panel and not to a child of Scene.
    EXPECT_EQ(first->GetComponent<Probe>()->target.Get(), scene.Find("Scene/First/Panel/Deep"));
    EXPECT_EQ(first->GetComponent<Probe>()->marker.Get(),
              scene.Find("Scene/First/Panel")->GetComponent<Marker>());
    EXPECT_NE(scene.Find("Scene/Root/Extra"), nullptr);

    json broken = json::parse(R"({"name": "Scene", "children": [{"template": "Parts/Missing"}]})");
    Scene other;
    try {
        Instantiate(other, broken, "Main.json", nullptr, resolver);
        FAIL() << "no error";
    } catch (const ContentError& e) {
        // The resolver throws with an empty place; the error that arrives points at the "template"
        // key in the including document and still mentions the path that was asked for.
        EXPECT_EQ(e.place, "/children/0/template");
        EXPECT_NE(std::string(e.what()).find("Parts/Missing"), std::string::npos);
    }
    EXPECT_TRUE(other.Roots().empty());
}

} // namespace
