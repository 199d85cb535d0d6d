#pragma once
// Work cut into runs that a few threads take in turn (the compiler's, for large files).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane::script {

/// A few helper threads that wait for work and share it with the thread that made them: each
/// `Share` calls a function once for every run of a job, on whichever thread takes the run. The
/// runs are taken in turn, so a thread that gets no processor for a while holds up at most the
/// run it has; where no thread can be started, the calling thread does them all.
///
/// The helpers are started at once, so that starting them (now and then a few milliseconds on a
/// busy machine) overlaps what the calling thread does before the first job. Between jobs they
/// wait without using a processor. When the crew ends they are told to end and are not waited
/// for (on a busy machine that wait was up to 3 ms): they hold on to what they still use.
class Crew {
public:
    /// A crew of `threads` threads, the calling one included (1: no helpers).
    explicit Crew(int threads) : wanted(threads) {
        if (threads < 2)
            return;
        // The calling thread starts one helper, which starts the others and then works too.
        auto shared = state;
        int count = threads;
        try {
            std::thread([shared, count] {
                for (int t = 2; t < count; ++t) {
                    try {
                        std::thread([shared] { Serve(*shared); }).detach();
                    } catch (const std::system_error&) {
                        break; // those started so far do the work
                    }
                }
                Serve(*shared);
            }).detach();
            started = true;
        } catch (const std::system_error&) {
            // No thread can be started: the calling thread does it all.
        }
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew() {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->ending = true;
        }
        state->wake.notify_all();
    }

    /// How many threads share the work, the calling one included.
    int Size() const { return started ? wanted : 1; }

    /// Calls `work(run)` once for every run in [0, `runs`) and returns when every run is done.
    /// What a run throws is thrown again here.
    void Share(size_t runs, const std::function<void(size_t)>& work) {
        auto job = std::make_shared<Job>(work, runs);
        if (started) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->current = job;
                ++state->generation;
            }
            state->wake.notify_all();
        }
        Take(*job);
        // The runs the helpers took may still be going.
        for (size_t finished = job->done.load(); finished < runs; finished = job->done.load())
            job->done.wait(finished);
        for (const std::exception_ptr& failure : job->failures)
            if (failure)
                std::rethrow_exception(failure);
    }

private:
    /// One call of `Share`. A helper holds on to the job it took runs of, so that one still
    /// looking for a run when the job is done finds none, whatever comes next; `work` is called
    /// only for runs not yet done, so never once `Share` has returned.
    struct Job {
        Job(const std::function<void(size_t)>& work, size_t total)
            : work(work), total(total), failures(total) {}
        const std::function<void(size_t)>& work;
        const size_t total;
        std::atomic<size_t> next{0};
        std::atomic<size_t> done{0};
        std::vector<std::exception_ptr> failures;
    };
    /// What the crew and its helpers share; it lasts as long as the last of them.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        // Guarded by `mutex`.
        std::shared_ptr<Job> current;
        uint64_t generation = 0;
        bool ending = false;
    };

    int wanted;
    bool started = false;
    std::shared_ptr<State> state = std::make_shared<State>();

    static void Take(Job& job) {
        for (size_t run; (run = job.next.fetch_add(1)) < job.total;) {
            try {
                job.work(run);
            } catch (...) {
                job.failures[run] = std::current_exception();
            }
            job.done.fetch_add(1);
            job.done.notify_all();
        }
    }

    static void Serve(State& state) {
        uint64_t seen = 0;
        while (true) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(state.mutex);
                state.wake.wait(lock, [&] { return state.ending || state.generation != seen; });
                if (state.ending)
                    return;
                seen = state.generation;
                job = state.current;
            }
            Take(*job);
        }
    }
};

} // namespace corvane::script
