/*
 * Exercises a cache that loads content files beneath a root and hands out shared handles to the
 * results. A request names a kind and a path without extension, and while the entry is cached,
 * later requests get the same object back. ReleaseUnused removes the entries no one else holds, so
 * what a test keeps in a variable decides what survives. Each test builds its own cache, so the
 * sizes it checks start from zero.
 */
#include <gtest/gtest.h>

#include "engine/services/ContentError.h"
#include "engine/services/ResourceCache.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace corvane {
namespace {

const fs::path FIXTURE = fs::path(CORVANE_FIXTURES) / "services" / "content";

struct Decoded {
    std::string fileName;
};

TEST(ResourceCache, LoadsAResourceOnceWhileItIsHeld) {
    ResourceCache cache{ContentRoot(FIXTURE)};
    int loads = 0;
    auto loader = [&](const fs::path& file) {
        ++loads;
        return Decoded{file.filename().string()};
    };
    auto first = cache.Load<Decoded>(ResourceKind::Sprite, "Icons/Star", loader);
    auto second = cache.Load<Decoded>(ResourceKind::Sprite, "Icons/Star", loader);
    // Compares the handles, not the contents: Decoded has no operator==, so both calls must give
    // the very same object.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->fileName, "Star.png");
    EXPECT_EQ(loads, 1);
}

TEST(ResourceCache, ReleaseUnusedDropsOnlyWhatNothingHolds) {
    ResourceCache cache{ContentRoot(FIXTURE)};
    auto held = cache.LoadTemplate("Characters/Maid");
    // The returned handles are dropped at once, which leaves the cache as the sole owner of both
    // byte entries.
    cache.LoadBytes(ResourceKind::Sprite, "Icons/Star");
    cache.LoadBytes(ResourceKind::Sprite, "Icons/Dot");
    ASSERT_EQ(cache.Size(), 3u);

    EXPECT_EQ(cache.ReleaseUnused(), 2u);
    EXPECT_TRUE(cache.IsCached<nlohmann::json>(ResourceKind::Template, "Characters/Maid"));
    EXPECT_FALSE(cache.IsCached<std::vector<std::byte>>(ResourceKind::Sprite, "Icons/Star"));
    EXPECT_EQ((*held)["name"], "Maid");

    held.reset();
    EXPECT_EQ(cache.ReleaseUnused(), 1u);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST(ResourceCache, ReleasesAResourceFreedByReleasingAnother) {
    ResourceCache cache{ContentRoot(FIXTURE)};
    // A decoded image that keeps the bytes of another cached file; the bytes sort first, so one
    // sweep alone would leave them behind.
    using Image = std::shared_ptr<const std::vector<std::byte>>;
    // The cached value is itself a handle to the bytes of Icons/Dot. The loader calls back into
    // the cache, so a load must allow another load to run inside it.
    cache.Load<Image>(ResourceKind::Sprite, "Icons/Star", [&](const fs::path&) {
        return cache.LoadBytes(ResourceKind::Sprite, "Icons/Dot");
    });
    ASSERT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.ReleaseUnused(), 2u);
}

TEST(ResourceCache, ANamedTemplateNamesItsFileAndComesFromTheCacheOnceLoaded) {
    testing::TempDir dir;
    testing::WriteFile(dir / "game.json", "{}");
    testing::WriteFile(dir / "Resources/GUI/Slot.json", R"({"name": "Slot"})");
    ResourceCache cache{ContentRoot(dir.Path())};
    auto [doc, file] = cache.LoadTemplateNamed("GUI/Slot");
    EXPECT_EQ(file, "Resources/GUI/Slot.json");
    EXPECT_EQ((*doc)["name"], "Slot");

    // Once cached, neither the document nor its name is looked for on disk again.
    fs::remove(dir / "Resources/GUI/Slot.json");
    auto [again, againFile] = cache.LoadTemplateNamed("GUI/Slot");
    EXPECT_EQ(again, doc);
    EXPECT_EQ(againFile, file);
    EXPECT_EQ(cache.LoadTemplate("GUI/Slot"), doc);

    // Both variables share one document, and either would keep the entry cached. With both gone,
    // the next request has to go to the disk, where the file no longer exists.
    doc.reset();
    again.reset();
    cache.ReleaseUnused();
    EXPECT_THROW(cache.LoadTemplateNamed("GUI/Slot"), ContentError);
}

TEST(ResourceCache, AFailedLoadCachesNothing) {
    ResourceCache cache{ContentRoot(FIXTURE)};
    EXPECT_THROW(cache.Load<Decoded>(
                     ResourceKind::Sprite, "Icons/Star",
                     [](const fs::path&) -> Decoded { throw std::runtime_error("cannot decode"); }),
                 std::runtime_error);
    EXPECT_THROW(cache.LoadTemplate("Characters/Nobody"), ContentError);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST(ResourceCache, AMalformedTemplateNamesItsFileLineAndColumn) {
    ResourceCache cache{ContentRoot(FIXTURE)};
    try {
        cache.LoadTemplate("Broken");
        FAIL() << "no error";
    } catch (const ContentError& error) {
        EXPECT_EQ(fs::path(error.file).filename(), "Broken.json");
        EXPECT_EQ(error.place, "3:24");
    }
    EXPECT_EQ(cache.Size(), 0u);
}

} // namespace
} // namespace corvane
