/*
 * Coroutine sequences are started on a component or on the scene and resumed by stepping the scene
 * in frames of a sixtieth of a second. The sequences record the frame number or bump a counter on
 * either side of each wait, and the tests compare those marks with the frames run. Starting a
 * sequence runs it at once up to its first wait. A sequence started on a component stops when that
 * component is disabled or destroyed, while one started on the scene does not depend on any
 * component.
 */
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

constexpr double DT = 1.0 / 60.0;

struct Host : Component {
    std::vector<int64_t> marks;
    int counter = 0;

    // Marks the frame it starts in and the frame it resumes in, so the difference between the two
    // is the length of the wait in frames.
    Sequence Waits(double seconds) {
        marks.push_back(GetScene()->FrameCount());
        co_await WaitSeconds(seconds);
        marks.push_back(GetScene()->FrameCount());
    }
    Sequence Frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await WaitFrame();
            ++counter;
        }
    }
    Sequence Child() {
        co_await WaitFrame();
        marks.push_back(GetScene()->FrameCount());
    }
    Sequence Instant() {
        ++counter;
        co_return;
    }
    // Goes through a child that never waits, one that waits a frame and one that waits for a time,
    // marking the frame after each to show when control comes back.
    Sequence Parent() {
        co_await Instant();
        marks.push_back(GetScene()->FrameCount());
        co_await Child();
        marks.push_back(GetScene()->FrameCount());
        co_await Waits(0.05);
        marks.push_back(GetScene()->FrameCount());
    }
    Sequence UntilFlag(bool* flag) {
        co_await WaitUntil([flag] { return *flag; });
        marks.push_back(GetScene()->FrameCount());
    }
    // Never ends by itself, so a handle that reports it as not running proves that something
    // stopped it.
    Sequence Forever() {
        for (;;) {
            co_await WaitFrame();
            ++counter;
        }
    }
};

struct SequenceTest : ::testing::Test {
    Scene scene;
    Host* host = scene.CreateObject("H")->AddComponent<Host>();
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            scene.Step(DT);
    }
};

TEST_F(SequenceTest, WaitSecondsResumesInTheFirstFrameThatReachesTheTime) {
    struct Case {
        double seconds;
        int64_t frames;
    };
    // A wait of 0 still takes one frame. 0.105 s is 6.3 frames and so ends in the seventh. 0.1 s
    // and 1 s fall exactly on a frame, and rounding in the sum of the sixtieths must not add
    // another.
    for (Case c : {Case{0, 1}, Case{1.0 / 60, 1}, Case{0.1, 6}, Case{0.105, 7}, Case{1, 60}}) {
        host->marks.clear();
        host->StartSequence(host->Waits(c.seconds));
        // One frame more than the longest wait, so every case has finished before its marks are
        // read.
        Run(61);
        ASSERT_EQ(host->marks.size(), 2u) << c.seconds;
        EXPECT_EQ(host->marks[1] - host->marks[0], c.frames) << c.seconds;
    }
}

TEST_F(SequenceTest, SequenceRunsAtOnceUpToItsFirstWaitThenOncePerFrame) {
    auto handle = host->StartSequence(host->Frames(3));
    EXPECT_EQ(host->counter, 0);
    Run(1);
    EXPECT_EQ(host->counter, 1);
    Run(5);
    EXPECT_EQ(host->counter, 3);
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(SequenceTest, NestedAwaitsGoOnInTheFrameTheChildEnds) {
    host->StartSequence(host->Parent());
    Run(10);
    // Instant child: no frame lost (0); one-frame child ends at 1 and the parent sees 1 as well;
    // 0.05 s is three frames.
    EXPECT_EQ(host->counter, 1);
    // In order: the parent after Instant at 0, the child and then the parent at 1, the start of
    // the timed wait at 1, and its end and the parent at 4.
    EXPECT_EQ(host->marks, (std::vector<int64_t>{0, 1, 1, 1, 4, 4}));
}

TEST_F(SequenceTest, WaitUntilTestsFromTheNextFrame) {
    // The flag is already true, yet nothing is marked until a frame has run: the condition is not
    // tested at the time of starting.
    bool flag = true;
    host->StartSequence(host->UntilFlag(&flag));
    EXPECT_TRUE(host->marks.empty());
    Run(1);
    EXPECT_EQ(host->marks, (std::vector<int64_t>{1}));
    flag = false;
    host->marks.clear();
    host->StartSequence(host->UntilFlag(&flag));
    // Frames 2, 3 and 4 pass with the flag down. It goes up before frame 5, which is the one
    // marked.
    Run(3);
    flag = true;
    Run(1);
    EXPECT_EQ(host->marks, (std::vector<int64_t>{5}));
}

TEST_F(SequenceTest, DisablingOrDestroyingTheOwnerStopsItsSequences) {
    auto a = host->StartSequence(host->Forever());
    Run(2);
    host->SetEnabled(false);
    // Checked before any further frame, so the stop has to happen inside SetEnabled. The counter
    // staying at 2 confirms that the sequence is not resumed afterwards.
    EXPECT_FALSE(a.IsRunning());
    Run(3);
    EXPECT_EQ(host->counter, 2);
    host->SetEnabled(true);
    auto b = host->StartSequence(host->Forever());
    // Here the component stays enabled and only its object is switched off, which must stop the
    // sequence just the same.
    host->GetObject()->SetActive(false);
    EXPECT_FALSE(b.IsRunning());
    host->GetObject()->SetActive(true);
    auto c = host->StartSequence(host->Forever());
    Object::Destroy(host->GetObject());
    Run(3); // under the sanitizers: nothing touches the freed host
    // The handle is asked after its host has gone, so it must be able to answer without reading
    // the host.
    EXPECT_FALSE(c.IsRunning());
    EXPECT_EQ(scene.RunningSequenceCount(), 0u);
}

TEST_F(SequenceTest, SequenceOnADisabledComponentDoesNotStart) {
    host->SetEnabled(false);
    auto h = host->StartSequence(host->Frames(1));
    EXPECT_FALSE(h.IsRunning());
    Run(2);
    EXPECT_EQ(host->counter, 0);
}

TEST_F(SequenceTest, StoppingOneLeavesTheOthersAndWakesItsWaiter) {
    auto forever = host->StartSequence(host->Forever());
    auto counted = host->StartSequence(host->Frames(100));
    std::vector<int64_t> seen;
    Scene* s = &scene;
    // Captures nothing and takes everything as parameters: those are copied into the coroutine and
    // last as long as it does, while captures would belong to the lambda object.
    auto waiter = [](SequenceHandle target, std::vector<int64_t>* out, Scene* sc) -> Sequence {
        co_await target;
        out->push_back(sc->FrameCount());
    };
    scene.StartSequence(waiter(forever, &seen, s));
    Run(2);
    // Stopped between frames 2 and 3, so the waiter resumes in frame 3. Being stopped counts as an
    // end for whoever waits on it, as finishing does.
    forever.Stop();
    Run(1);
    EXPECT_EQ(seen, (std::vector<int64_t>{3}));
    EXPECT_TRUE(counted.IsRunning());
}

TEST_F(SequenceTest, SceneOwnedSequenceOutlivesTheComponentThatStartedIt) {
    int ticks = 0;
    auto ticker = [](int* t) -> Sequence {
        for (int i = 0; i < 5; ++i) {
            co_await WaitFrame();
            ++*t;
        }
    };
    scene.StartSequence(ticker(&ticks));
    Object::Destroy(host->GetObject());
    // Five ticks need five frames. The sixth shows that the count stops there.
    Run(6);
    EXPECT_EQ(ticks, 5);
}

TEST_F(SequenceTest, ExceptionInASequenceReachesTheFrameLoop) {
    auto failing = []() -> Sequence {
        co_await WaitFrame();
        throw std::runtime_error("boom");
    };
    scene.StartSequence(failing());
    // The throw comes after a wait, so it happens inside the step and not in StartSequence. The
    // next two frames must run normally, which means the failed sequence is not resumed.
    EXPECT_THROW(Run(1), std::runtime_error);
    EXPECT_NO_THROW(Run(2));
}

TEST_F(SequenceTest, ManyOneFrameSequencesAllFinish) {
    // All thousand end in the same frame, so many entries leave the list while it is being worked
    // through. None may be skipped, and none may be left in the count after that frame.
    for (int i = 0; i < 1000; ++i)
        host->StartSequence(host->Frames(1));
    Run(1);
    EXPECT_EQ(host->counter, 1000);
    EXPECT_EQ(scene.RunningSequenceCount(), 0u);
}

} // namespace
