/*
 * Makes SVG rasters on worker threads and passes them to the thread that asks for them. A job goes
 * from Submit into the queue, through Serve, which rasterises it, and out by Take; Hurry moves it
 * forward and Cancel drops it. One mutex guards the queue, its counters and the changing fields of
 * a job, while rasterising itself runs unlocked. The first urgent_ entries of the queue are the
 * urgent ones, so whatever inserts or removes a job must keep that count right.
 */
#include "engine/backend/RasterQueue.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int MAX_RASTER_SIDE = 4096;

} // namespace

void SvgRasterAsk(int imageW, int imageH, int w, int h, bool exact, int& askW, int& askH) {
    // The rasteriser keeps the image's shape. For an exact size it is asked for a raster that
    // covers the size both ways, which is then stretched to it once rather than by the renderer
    // every frame.
    askW = w;
    askH = h;
    if (exact && imageW > 0 && imageH > 0) {
        // The larger of the two ratios makes both sides cover the target: a 100 x 50 image for 80
        // x 80 gives max(0.8, 1.6), so 160 x 80 is asked for. The small subtraction keeps a
        // product a hair above a whole number from being rounded up a pixel.
        const double scale =
            std::max(static_cast<double>(w) / imageW, static_cast<double>(h) / imageH);
        askW = std::clamp(static_cast<int>(std::ceil(imageW * scale - 1e-6)), 1, MAX_RASTER_SIDE);
        askH = std::clamp(static_cast<int>(std::ceil(imageH * scale - 1e-6)), 1, MAX_RASTER_SIDE);
    }
}

SurfacePtr RasteriseSvg(const std::string& path, int imageW, int imageH, int w, int h, bool exact) {
    int askW = 0, askH = 0;
    SvgRasterAsk(imageW, imageH, w, h, exact, askW, askH);
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw)
        return nullptr;
    SurfacePtr argb;
    {
        const SurfacePtr raster(IMG_LoadSizedSVG_RW(rw, askW, askH));
        SDL_RWclose(rw);
        if (!raster)
            return nullptr;
        argb.reset(SDL_ConvertSurfaceFormat(raster.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    }
    if (!argb)
        return nullptr;
    // If the new surface cannot be made or the stretch fails, the raster is returned at the size
    // it was made.
    if (exact && (argb->w != w || argb->h != h)) {
        SurfacePtr fitted(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (fitted && SDL_SoftStretchLinear(argb.get(), nullptr, fitted.get(), nullptr) == 0)
            argb = std::move(fitted);
    }
    return argb;
}

// Workers finish the raster in hand, but queued ones are dropped. stop_ is set under the mutex so
// that a worker about to sleep cannot miss the wake-up.
RasterQueue::~RasterQueue() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
        urgent_ = 0;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

bool RasterQueue::Available() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return true;
#endif
}

int RasterQueue::Threads() {
    // A frame that first shows a scene needs its backdrop, a portrait's layers and a panel or
    // two at once; past three beside the drawing thread the rest is one large backdrop anyway.
    constexpr unsigned MOST = 3;
    // hardware_concurrency may report 0 when the count is unknown; that gives one thread, as one
    // core does, while four cores give three.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, MOST));
}

RasterQueue::JobPtr RasterQueue::Submit(const std::string& path, int imageW, int imageH, int w,
                                        int h, bool exact, bool urgent) {
    if (!Available())
        return nullptr;
    auto job = std::make_shared<Job>();
    job->path = path;
    job->imageW = imageW;
    job->imageH = imageH;
    job->w = w;
    job->h = h;
    job->exact = exact;
    {
        std::lock_guard lock(mutex_);
        if (urgent) {
            // With two urgent jobs ahead of the rest, the new one lands at index 2 and the count
            // becomes 3, so urgent jobs keep the order they were asked in.
            queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(urgent_), job);
            ++urgent_;
        } else {
            queue_.push_back(job);
        }
        if (threads_.empty())
            for (int i = 0; i < Threads(); ++i)
                threads_.emplace_back([this] { Serve(); });
    }
    wake_.notify_one();
    return job;
}

void RasterQueue::Hurry(const JobPtr& job) {
    if (!job)
        return;
    std::lock_guard lock(mutex_);
    if (job->state != Job::State::Queued)
        return;
    const auto at = std::find(queue_.begin(), queue_.end(), job);
    if (at == queue_.end() || at < queue_.begin() + static_cast<std::ptrdiff_t>(urgent_))
        return;
    queue_.erase(at);
    queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(urgent_), job);
    ++urgent_;
}

void RasterQueue::Unqueue(const JobPtr& job) {
    const auto at = std::find(queue_.begin(), queue_.end(), job);
    if (at == queue_.end())
        return;
    if (at < queue_.begin() + static_cast<std::ptrdiff_t>(urgent_))
        --urgent_;
    queue_.erase(at);
}

SurfacePtr RasterQueue::Take(const JobPtr& job) {
    if (!job)
        return nullptr;
    std::unique_lock lock(mutex_);
    switch (job->state) {
    case Job::State::Queued: {
        // Nothing else should wait for it to come up: it is made here, now.
        Unqueue(job);
        // Marked before the lock is let go, so that a later Take or Cancel leaves the job alone
        // while this thread rasterises it.
        job->state = Job::State::Given;
        lock.unlock();
        return RasteriseSvg(job->path, job->imageW, job->imageH, job->w, job->h, job->exact);
    }
    case Job::State::Making:
        made_.wait(lock, [&] { return job->state != Job::State::Making; });
        break;
    case Job::State::Made:
    case Job::State::Given:
        break;
    }
    job->state = Job::State::Given;
    return std::move(job->pixels);
}

// Also true when rasterising failed: the job is then Made with null pixels, which Take hands over.
bool RasterQueue::Made(const JobPtr& job) {
    std::lock_guard lock(mutex_);
    return job && job->state == Job::State::Made;
}

void RasterQueue::Cancel(const JobPtr& job) {
    if (!job)
        return;
    // Declared before the lock, so it is destroyed after it and the pixels are freed with the
    // mutex already released.
    SurfacePtr dropped;
    std::lock_guard lock(mutex_);
    switch (job->state) {
    case Job::State::Queued:
        Unqueue(job);
        job->state = Job::State::Given;
        break;
    case Job::State::Making:
        job->cancelled = true;
        break;
    case Job::State::Made:
        dropped = std::move(job->pixels);
        job->state = Job::State::Given;
        break;
    case Job::State::Given:
        break;
    }
}

std::size_t RasterQueue::Pending() {
    std::lock_guard lock(mutex_);
    return queue_.size() + making_;
}

void RasterQueue::Serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_)
            return;
        JobPtr job = std::move(queue_.front());
        queue_.pop_front();
        // Urgent jobs stand first, so if there are any, the one just taken was urgent.
        if (urgent_ > 0)
            --urgent_;
        job->state = Job::State::Making;
        ++making_;
        lock.unlock();
        SurfacePtr pixels =
            RasteriseSvg(job->path, job->imageW, job->imageH, job->w, job->h, job->exact);
        lock.lock();
        --making_;
        if (job->cancelled) {
            job->state = Job::State::Given;
        } else {
            job->pixels = std::move(pixels);
            job->state = Job::State::Made;
        }
        // Callers waiting in Take for different jobs share made_, so waking just one might wake
        // the wrong one.
        made_.notify_all();
        // Pixels nobody wants are freed without holding up the queue.
        lock.unlock();
        pixels.reset();
        job.reset();
        lock.lock();
    }
}

} // namespace corvane
