/*
 * Checks the static Log through LogCapture objects, which collect entries while they live and nest
 * like a stack. The keys already seen and the open log file are shared by the whole process, so
 * the tests that use them reset or close them.
 */
#include <gtest/gtest.h>

#include "engine/services/Log.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

TEST(Log, OnceWritesAMessageOnlyTheFirstTimeItsKeyIsSeen) {
    // A key seen earlier in this process would make the first call below return false.
    Log::ResetOnce();
    LogCapture log;
    EXPECT_TRUE(Log::Once("missing sprite X", "sprite X is missing"));
    EXPECT_FALSE(Log::Once("missing sprite X", "sprite X is missing"));
    EXPECT_TRUE(Log::Once("missing sprite Y", "sprite Y is missing", Log::Level::Error));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].level, Log::Level::Warn);
    EXPECT_EQ(log.Entries()[1].message, "sprite Y is missing");
    EXPECT_EQ(log.Entries()[1].level, Log::Level::Error);
}

TEST(Log, TheLogFileGetsEveryLineWithItsLevel) {
    testing::TempDir dir;
    const auto file = dir / "run.log";
    {
        LogCapture quiet;
        ASSERT_TRUE(Log::OpenFile(file));
        Log::Info("started");
        Log::Error("went wrong");
        // An empty path closes the file. The next line still reaches the capture, which therefore
        // holds three entries against two in the file.
        ASSERT_TRUE(Log::OpenFile({}));
        Log::Info("not in the file");
        EXPECT_EQ(quiet.Entries().size(), 3u);
    }
    EXPECT_EQ(testing::ReadFile(file), "[info] started\n[error] went wrong\n");
}

TEST(Log, ACaptureEndsByRestoringTheSinkBeforeIt) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Warn("inner");
        EXPECT_TRUE(inner.Contains("inner"));
    }
    Log::Warn("outer");
    ASSERT_EQ(outer.Entries().size(), 1u);
    EXPECT_EQ(outer.Entries()[0].message, "outer");
}

TEST(Log, AnUnopenableLogFileIsReported) {
    testing::TempDir dir;
    // The parent folders do not exist and are not created for the log.
    EXPECT_FALSE(Log::OpenFile(dir / "no/such/dir/run.log"));
}

} // namespace
} // namespace corvane
