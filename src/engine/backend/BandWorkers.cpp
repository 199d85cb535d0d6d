#include "engine/backend/BandWorkers.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {
namespace {

void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// How long a worker keeps watching for the next run before it sleeps (yielding its core to
// whoever wants it meanwhile): frames drawn back to back, or a frame that hands out bands
// several times (around whatever the renderer draws itself), find it awake. Waking a sleeping
// thread costs far more on a busy machine, where the woken one waits for a core. Between frames
// of a game in a window the workers sleep.
constexpr auto WATCH = std::chrono::microseconds(1000);

} // namespace

int DefaultDrawWorkers() {
#if defined(__EMSCRIPTEN__)
    return 1;
#else
    // Past four the bands are too few and memory, not the cores, is what limits a frame.
    constexpr unsigned MOST = 4;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, MOST));
#endif
}

BandWorkers::BandWorkers(int count) {
#if !defined(__EMSCRIPTEN__)
    try {
        for (int k = 1; k < count; ++k)
            threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
        // A machine out of threads draws with those it gave.
    }
#else
    (void)count;
#endif
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void BandWorkers::Work() {
    for (int i = next_.fetch_add(1); i < tasks_; i = next_.fetch_add(1))
        job_(context_, i);
}

void BandWorkers::Run(int tasks, void (*job)(void*, int), void* context) {
    if (threads_.empty()) {
        for (int i = 0; i < tasks; ++i)
            job(context, i);
        return;
    }
    // No worker is inside a run here, so none reads these while they change.
    tasks_ = tasks;
    job_ = job;
    context_ = context;
    next_.store(0);
    open_.store(true);
    // In one order with a worker's going to sleep (which counts itself, then looks at the
    // generation under the lock): either it sees this run, or this sees it sleeping.
    generation_.fetch_add(1);
    if (sleeping_.load() > 0) {
        { std::lock_guard lock(mutex_); }
        wake_.notify_all();
    }
    Work();
    // In one order with a worker's entering (which counts itself, then looks whether the run is
    // open): a worker not counted yet sees it closed and leaves the run alone.
    open_.store(false);
    // What is left are bands being drawn; waiting for them without sleeping spares the round
    // trip through the scheduler. The loads are sequentially consistent: with the store above and
    // a worker's count-then-look, either the worker sees the run closed or this sees it counted.
    for (int spin = 0; spin < 4096; ++spin) {
        if (active_.load() == 0)
            return;
        if (spin < 256)
            Pause();
        else
            std::this_thread::yield();
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return active_.load() == 0; });
}

void BandWorkers::Serve() {
    std::uint64_t seen = 0;
    for (;;) {
        const auto fresh = [&] { return generation_.load() != seen || stop_.load(); };
        bool ready = false;
        const auto until = std::chrono::steady_clock::now() + WATCH;
        while (!ready) {
            for (int spin = 0; spin < 64 && !ready; ++spin) {
                ready = fresh();
                Pause();
            }
            if (ready || std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::yield();
        }
        if (!ready) {
            std::unique_lock lock(mutex_);
            sleeping_.fetch_add(1);
            wake_.wait(lock, fresh);
            sleeping_.fetch_sub(1);
        }
        if (stop_.load())
            return;
        seen = generation_.load();
        active_.fetch_add(1);
        if (open_.load())
            Work();
        if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // Under the lock, so that the caller cannot miss it between its test and its wait.
            std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

} // namespace corvane
