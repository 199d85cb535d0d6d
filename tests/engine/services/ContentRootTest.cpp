/*
 * Checks how ContentRoot turns a resource kind and a path without extension into a file below its
 * Resources folder, and what it reports when it cannot. Some tests share a fixture tree, while
 * those that need links or a broken game.json build a temporary one. Failures are examined through
 * ErrorOf, which hands back the thrown ContentError so that its file, detail and place can be
 * checked apart.
 */
#include <gtest/gtest.h>

#include "engine/services/ContentError.h"
#include "engine/services/ContentRoot.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace corvane {
namespace {

const fs::path FIXTURE = fs::path(CORVANE_FIXTURES) / "services" / "content";

/// Runs `action` and returns the ContentError it throws; fails the test when it throws nothing.
template <class Action> ContentError ErrorOf(Action action) {
    try {
        action();
    } catch (const ContentError& error) {
        return error;
    }
    // ADD_FAILURE marks the test as failed without leaving the function, so a blank error still
    // has to be returned.
    ADD_FAILURE() << "no ContentError thrown";
    return ContentError("", "", "");
}

TEST(ContentRoot, ResolvesAResourcePathToTheFileOfItsKind) {
    ContentRoot root(FIXTURE);
    EXPECT_EQ(root.Resolve(ResourceKind::Template, "Characters/Maid"),
              fs::canonical(FIXTURE / "Resources/Characters/Maid.json"));
}

TEST(ContentRoot, TriesTheExtensionsOfAKindInOrder) {
    ContentRoot root(FIXTURE);
    // Star has both a .png and an .svg: the .png comes first. Dot has only the .svg.
    EXPECT_EQ(root.Resolve(ResourceKind::Sprite, "Icons/Star").extension(), ".png");
    EXPECT_EQ(root.Resolve(ResourceKind::Sprite, "Icons/Dot").extension(), ".svg");
    // Dot exists as an .svg, but that extension does not belong to templates.
    EXPECT_FALSE(root.Exists(ResourceKind::Template, "Icons/Dot"));
}

TEST(ContentRoot, AMissingResourceNamesThePathAndTheExtensionsTried) {
    ContentRoot root(FIXTURE);
    ContentError error = ErrorOf([&] { root.Resolve(ResourceKind::Audio, "Sounds/Blip"); });
    EXPECT_NE(error.file.find("Resources/Sounds/Blip"), std::string::npos) << error.what();
    EXPECT_NE(error.detail.find(".wav, .ogg"), std::string::npos) << error.what();
}

class ContentRootRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(ContentRootRefuses, APathThatIsEmptyAbsoluteOrClimbsOut) {
    ContentRoot root(FIXTURE);
    ContentError error = ErrorOf([&] { root.Resolve(ResourceKind::Template, GetParam()); });
    EXPECT_EQ(error.file, GetParam());
    EXPECT_NE(error.detail.find("refused"), std::string::npos) << error.what();
}

// Characters/.. would not leave the root, yet it is refused like the paths that do. The same goes
// for a single dot and for the empty part that a double or trailing slash leaves.
INSTANTIATE_TEST_SUITE_P(BadPaths, ContentRootRefuses,
                         ::testing::Values("", "/etc/passwd", "..", "../content/game",
                                           "Characters/../../game", "Characters/..", "./Maid",
                                           "Characters//Maid", "Characters/"));

class ContentRootWithLinks : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteFile(dir / "outside/secret.json", "{}");
        testing::WriteFile(dir / "outside/art/evil.png", "png");
        testing::WriteFile(dir / "root/game.json", "{}");
        testing::WriteFile(dir / "root/Resources/Real.json", "{}");
        fs::create_symlink(dir / "outside/secret.json", dir / "root/Resources/Secret.json");
        // Here the folder is the link and evil.png itself is a plain file, so looking at the last
        // path part alone would not reveal the way out.
        fs::create_directory_symlink(dir / "outside/art", dir / "root/Resources/Art");
        // A relative link target is resolved from the folder of the link, so this one leads to
        // root/Resources/Real.json.
        fs::create_symlink("Real.json", dir / "root/Resources/Alias.json");
    }
    testing::TempDir dir;
};

TEST_F(ContentRootWithLinks, RefusesALinkThatPointsOutOfTheRoot) {
    ContentRoot root(dir / "root");
    for (auto [kind, path] : {std::pair{ResourceKind::Template, "Secret"},
                              std::pair{ResourceKind::Sprite, "Art/evil"}}) {
        ContentError error = ErrorOf([&] { root.Resolve(kind, path); });
        EXPECT_NE(error.detail.find("outside the content root"), std::string::npos) << error.what();
        // Exists throws too instead of answering false, so a link out of the root is not mistaken
        // for an absent resource.
        EXPECT_THROW(root.Exists(kind, path), ContentError);
    }
}

TEST_F(ContentRootWithLinks, FollowsALinkThatStaysInside) {
    ContentRoot root(dir / "root");
    EXPECT_EQ(root.Resolve(ResourceKind::Template, "Alias"),
              fs::canonical(dir / "root/Resources/Real.json"));
}

TEST(ContentRoot, RefusesADirectoryWithoutGameJson) {
    testing::TempDir dir;
    ContentError error = ErrorOf([&] { ContentRoot root(dir.Path()); });
    EXPECT_NE(error.file.find("game.json"), std::string::npos) << error.what();
}

TEST(ContentRoot, AMalformedGameJsonIsReportedWithLineAndColumn) {
    testing::TempDir dir;
    testing::WriteFile(dir / "game.json", "{\n  \"id\": \"x\",\n  \"main\" \"Scenes/Main\"\n}\n");
    ContentError error = ErrorOf([&] { ContentRoot root(dir.Path()); });
    EXPECT_EQ(error.place, "3:22") << error.what(); // where the offending token ends
    EXPECT_NE(error.file.find("game.json"), std::string::npos);
}

TEST(ContentRoot, IdComesFromGameJsonOrElseTheFolderName) {
    EXPECT_EQ(ContentRoot(FIXTURE).Id(), "services-fixture");
    testing::TempDir dir;
    testing::WriteFile(dir / "mygame/game.json", "{}");
    EXPECT_EQ(ContentRoot(dir / "mygame").Id(), "mygame");
}

} // namespace
} // namespace corvane
