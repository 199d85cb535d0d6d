#pragma once
// What is done to a frame after its commands are drawn: the post-processing looks over the
// whole output, then the video picture over everything. On an offscreen surface both work on
// its pixels; in a window the frame is read back only while a look is on (and put back as one
// texture), and the video picture goes up as a streaming texture, so the window shows what a
// screenshot of the software path shows.

#include "engine/backend/SdlHandles.h"
#include "engine/effects/LookPass.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace corvane {

class DrawList;

class FramePost {
public:
    /// Does not take ownership; `target` is the ARGB8888 surface `renderer` draws into, or null
    /// for a window's renderer.
    FramePost(SDL_Renderer* renderer, SDL_Surface* target) : renderer_(renderer), target_(target) {}
    ~FramePost();
    FramePost(const FramePost&) = delete;
    FramePost& operator=(const FramePost&) = delete;

    void SetTarget(SDL_Surface* target) { target_ = target; }
    void Apply(const DrawList& list);

private:
    void Looks(const DrawList& list, int w, int h);
    void Overlay(const DrawList& list, int w, int h);

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    LookPass pass_;
    std::vector<std::uint32_t> readBack_;
    TexturePtr frame_;
    TexturePtr video_;
    int videoW_ = 0, videoH_ = 0;
    std::uint64_t videoSerial_ = 0;
};

} // namespace corvane
