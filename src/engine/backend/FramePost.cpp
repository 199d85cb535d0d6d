/*
 * Finishes a drawn frame: applies the looks to the whole output, then lays the video picture over
 * it. Apply measures the output, lifts the clip and runs the steps that have work to do. Each step
 * has two routes: with a target surface it flushes the renderer and writes the surface's pixels,
 * and without one it goes through streaming textures kept between frames and replaced when their
 * size changes.
 */
#include "engine/backend/FramePost.h"

#include "engine/backend/DrawList.h"
#include "engine/video/VideoDecoder.h"

#include <algorithm>
#include <cstring>

namespace corvane {

FramePost::~FramePost() = default;

void FramePost::Apply(const DrawList& list) {
    if (list.Looks().empty() && !(list.Overlay() && list.OverlayOpacity() > 0))
        return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0)
        return;
    // A clip left over from earlier drawing would cut off the full-output copies made below.
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Looks go first, so they change the drawn frame but not the video picture laid over it.
    if (!list.Looks().empty())
        Looks(list, w, h);
    if (list.Overlay() && list.OverlayOpacity() > 0)
        Overlay(list, w, h);
}

void FramePost::Looks(const DrawList& list, int w, int h) {
    if (target_) {
        // Queued drawing must reach the surface before its pixels are changed, or it would land on
        // top of the result later.
        SDL_RenderFlush(renderer_);
        if (SDL_MUSTLOCK(target_))
            SDL_LockSurface(target_);
        // SDL's pitch counts bytes and the pass takes 32-bit pixels per row: a pitch of 7680 gives
        // 1920.
        pass_.Apply(static_cast<std::uint32_t*>(target_->pixels), target_->w, target_->h,
                    target_->pitch / 4, list.Looks());
        if (SDL_MUSTLOCK(target_))
            SDL_UnlockSurface(target_);
        return;
    }
    readBack_.resize(size_t(w) * size_t(h));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, readBack_.data(),
                             w * 4) != 0)
        return;
    pass_.Apply(readBack_.data(), w, h, w, list.Looks());
    int tw = 0, th = 0;
    if (frame_)
        SDL_QueryTexture(frame_.get(), nullptr, nullptr, &tw, &th);
    if (!frame_ || tw != w || th != h) {
        frame_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, w, h));
        if (!frame_)
            return;
    }
    SDL_UpdateTexture(frame_.get(), nullptr, readBack_.data(), w * 4);
    // The read-back frame replaces the output; blending would mix it with the unprocessed frame
    // wherever its alpha is below 255.
    SDL_SetTextureBlendMode(frame_.get(), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, frame_.get(), nullptr, nullptr);
}

void FramePost::Overlay(const DrawList& list, int w, int h) {
    const VideoImage& image = *list.Overlay();
    if (image.width <= 0 || image.height <= 0)
        return;
    // Fitted whole and centred; the bars beside it are black, as a player's screen is.
    const float scale = std::min(float(w) / float(image.width), float(h) / float(image.height));
    const int dw = std::max(1, int(float(image.width) * scale + 0.5f));
    // A 1280x720 picture on a 1920x1200 output has scale min(1.5, 1.67) = 1.5, so it becomes
    // 1920x1080 and starts at y = 60. The lower bound of 1 keeps an extremely thin picture from
    // vanishing.
    const int dh = std::max(1, int(float(image.height) * scale + 0.5f));
    SDL_Rect dst{(w - dw) / 2, (h - dh) / 2, dw, dh};
    if (target_) {
        SDL_RenderFlush(renderer_);
        if (dw != w || dh != h)
            SDL_FillRect(target_, nullptr, SDL_MapRGB(target_->format, 0, 0, 0));
        if (dw == image.width && dh == image.height) {
            // The common case of a clip made for the screen: rows copied as they are.
            for (int y = 0; y < dh; ++y)
                std::memcpy(static_cast<std::uint8_t*>(target_->pixels) +
                                size_t(dst.y + y) * size_t(target_->pitch) + size_t(dst.x) * 4,
                            image.pixels.data() + size_t(y) * size_t(image.width), size_t(dw) * 4);
            return;
        }
        // The surface borrows the image's memory without copying it, and the blit only reads from
        // it.
        const SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(image.pixels.data()), image.width, image.height, 32,
            image.width * 4, SDL_PIXELFORMAT_ARGB8888));
        if (!source)
            return;
        SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
        SDL_BlitScaled(source.get(), nullptr, target_, &dst);
        return;
    }
    if (!video_ || videoW_ != image.width || videoH_ != image.height) {
        video_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, image.width, image.height));
        videoW_ = image.width;
        videoH_ = image.height;
        // Zero marks the new texture as holding no picture yet, so an image with any other serial
        // is uploaded below.
        videoSerial_ = 0;
        if (!video_)
            return;
        SDL_SetTextureBlendMode(video_.get(), SDL_BLENDMODE_NONE);
    }
    // A picture whose serial has not changed, such as a paused one, is drawn again without another
    // upload.
    if (videoSerial_ != image.serial) {
        SDL_UpdateTexture(video_.get(), nullptr, image.pixels.data(), image.width * 4);
        videoSerial_ = image.serial;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, video_.get(), nullptr, &dst);
}

} // namespace corvane
