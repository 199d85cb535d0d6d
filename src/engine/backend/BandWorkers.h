#pragma once
// A few threads kept between frames that draw the bands of a software frame beside the thread
// that records it. A frame drawn in software is bound by the memory traffic of one core; bands
// of rows are independent, so several cores draw them at once. Nothing is made or allocated per
// frame: the threads are made once, and between runs they watch for the next one a little
// while, then sleep on a condition.
//
// The bands of a run go to whoever asks first, the calling thread included, so a worker that
// the machine gives no core to in time costs the run nothing but its own bands: the caller does
// them, and waits only for bands already being drawn.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {

class BandWorkers {
public:
    /// `count` is how many may take part in each run, the calling thread included; at least 1.
    explicit BandWorkers(int count);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int Count() const { return static_cast<int>(threads_.size()) + 1; }

    /// Calls `job(context, i)` once for every i in [0, `tasks`), on this thread and the
    /// workers at once, in no set order; returns when every call has returned.
    void Run(int tasks, void (*job)(void*, int), void* context);

private:
    void Serve();
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // A new run is a new generation; what it does is set before it is opened.
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> open_{false};
    std::atomic<int> next_{0};
    // Workers inside a run; the caller returns once none is, with the run closed.
    std::atomic<int> active_{0};
    std::atomic<int> sleeping_{0};
    std::atomic<bool> stop_{false};
    int tasks_ = 0;
    void (*job_)(void*, int) = nullptr;
    void* context_ = nullptr;
    std::vector<std::thread> threads_;
};

/// How many take part in drawing a software frame unless told otherwise: up to 4, no more than
/// the machine has cores, and 1 where there are no threads (the web build).
int DefaultDrawWorkers();

} // namespace corvane
