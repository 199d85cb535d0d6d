#pragma once
// Work cut into runs that a few threads take in turn (the compiler's, for large files).

#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane::script {

/// Calls `work(run)` once for every run in [0, `runs`), on up to `threads` threads, the calling
/// one included, and returns when every run is done. The runs are taken in turn, so a thread that
/// gets no processor for a while holds up at most the run it has; where no thread can be
/// started, the calling thread does them all. What a run throws is thrown again here.
template <class Work> void ShareRuns(size_t runs, int threads, Work&& work) {
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failures(runs);
    auto take = [&] {
        for (size_t run; (run = next.fetch_add(1)) < runs;) {
            try {
                work(run);
            } catch (...) {
                failures[run] = std::current_exception();
            }
        }
    };
    // The calling thread starts one helper and goes to work; that helper starts the others, so
    // that a slow start of a thread (a few milliseconds now and then on a busy machine) holds up
    // a helper, not the work.
    auto startHelpers = [&] {
        std::vector<std::thread> helpers;
        for (int t = 2; t < threads && static_cast<size_t>(t) < runs; ++t) {
            try {
                helpers.emplace_back(take);
            } catch (const std::system_error&) {
                break; // the threads started so far do the work
            }
        }
        take();
        for (std::thread& helper : helpers)
            helper.join();
    };
    std::thread first;
    if (threads > 1 && runs > 1) {
        try {
            first = std::thread(startHelpers);
        } catch (const std::system_error&) {
            // No thread can be started: this one does it all.
        }
    }
    take();
    if (first.joinable())
        first.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace corvane::script
