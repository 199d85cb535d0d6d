#pragma once
// SVG rasters made ahead of need on a few background threads. The texture cache hands in the
// rasters that a frame will soon draw, and those the frame being drawn needs first of all; the
// threads make their pixels (only pixels: textures belong to the renderer's thread) in the
// order asked, the ones needed now before the others. A frame that needs a raster takes it:
// made already, it is handed over; being made, the caller waits for it, which is never longer
// than making it itself would have been; still queued, the caller makes it itself at once, so
// nothing waits behind rasters it does not need. A frame that first shows several images thus
// has them made side by side instead of one after another.
//
// A raster made here is the one RasteriseSvg makes on the caller's thread, byte for byte: the
// same function makes both. The threads are started by the first raster asked for and end with
// the queue. Where there are no threads (the web build), nothing is queued and every raster is
// made when first drawn.

#include "engine/backend/SdlHandles.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

/// The raster of the SVG at `path` (whose own size is `imageW` x `imageH`) as ARGB8888 pixels:
/// with `exact`, exactly `w` x `h` (rasterised covering that size in the image's shape, then
/// stretched to it once); otherwise in the image's shape within `w` x `h`. Null when the file
/// cannot be read or rasterised. Safe to call on any thread.
SurfacePtr RasteriseSvg(const std::string& path, int imageW, int imageH, int w, int h, bool exact);
/// The size RasteriseSvg asks the rasteriser for (before stretching to an exact size).
void SvgRasterAsk(int imageW, int imageH, int w, int h, bool exact, int& askW, int& askH);

class RasterQueue {
public:
    /// One raster asked for. Held by the asker; the queue only looks at it while it is queued
    /// or being made.
    struct Job {
        std::string path;
        int imageW = 0, imageH = 0, w = 0, h = 0;
        bool exact = true;

        enum class State { Queued, Making, Made, Given };
        // Guarded by the queue's mutex.
        State state = State::Queued;
        bool cancelled = false; // let go while being made: its pixels are thrown away
        SurfacePtr pixels;      // once Made
    };
    using JobPtr = std::shared_ptr<Job>;

    RasterQueue() = default;
    ~RasterQueue();
    RasterQueue(const RasterQueue&) = delete;
    RasterQueue& operator=(const RasterQueue&) = delete;

    /// Whether rasters can be made ahead here (false without threads).
    static bool Available();

    /// How many threads make rasters (at least 1 where Available()).
    static int Threads();

    /// Queues the raster of `path` at `w` x `h` (see RasteriseSvg); null when nothing can be
    /// queued here. An `urgent` one (needed by the frame being drawn) goes before every raster
    /// asked for ahead, after the urgent ones already queued.
    JobPtr Submit(const std::string& path, int imageW, int imageH, int w, int h, bool exact,
                  bool urgent = false);
    /// Moves a job still queued before every raster asked for ahead (see Submit).
    void Hurry(const JobPtr& job);
    /// The job's pixels, now: handed over when made, waited for while being made, made on this
    /// thread when still queued. Null when the SVG could not be rasterised. A job is taken once.
    SurfacePtr Take(const JobPtr& job);
    /// Whether the job's pixels are made (Take then returns at once).
    bool Made(const JobPtr& job);
    /// Lets the job go: a queued one is not made; pixels being made are thrown away when done.
    void Cancel(const JobPtr& job);
    /// Jobs queued or being made.
    std::size_t Pending();

private:
    void Serve();
    /// Takes a queued job out of the queue (the mutex held).
    void Unqueue(const JobPtr& job);

    std::mutex mutex_;
    std::condition_variable wake_, made_;
    std::deque<JobPtr> queue_;
    std::size_t urgent_ = 0; // the first so many of queue_
    std::size_t making_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace corvane
