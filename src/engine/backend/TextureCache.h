#pragma once
// The sprite textures of one SDL renderer, loaded from image files on first use and kept until
// released. PNG files are loaded once; SVG files are rasterised at exactly the size they are first
// drawn at (so software drawing copies them pixel for pixel, without scaling) and again, in
// steps, only when drawn larger; they are never shrunk, so nothing is rasterised every frame.
// The texture size limit (0 full, 1 half, 2 quarter size per side) shrinks what is kept. A file
// that cannot be loaded is reported once on the log and then draws nothing.
//
// What is kept has a memory budget. Before a new image is made, and at the end of each drawn
// frame (FrameDone), images that the frame did not draw are released, least recently drawn
// first, until the cache is within its budget; an image not drawn for a while (IDLE_FRAMES drawn
// frames) is released whatever the budget, since nothing on screen uses it any more. What a
// frame draws is never released during it.
//
// An SVG can be made ahead of need (Prepare): the scene says what it will soon draw, and at what
// size, and threads of the cache's own rasterise it while frames go on; the frame that first
// draws it finds it made, or waits for it if it is being made, and uses it when the size is the
// one drawn (else it rasterises as it would have anyway). The images a frame draws for the first
// time are asked for the same way as the frame begins, before the ones asked for ahead, so that
// they are made side by side. A raster made ahead counts in the
// budget from the moment it is asked for; it is asked for only when it fits in the budget's free
// room (rasters made ahead that nothing has asked for since the frame before make way for it),
// and when room is needed, what was made ahead and not drawn goes before any drawn image, so the
// drawn images kept, and the rasters frames draw, are those there would be without it.

#include "engine/backend/RasterQueue.h"
#include "engine/backend/SdlHandles.h"
#include "engine/backend/SurfacePixels.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

struct CachedTexture {
    bool loaded = false;            // false: the file could not be loaded
    TexturePtr texture;             // made on first use by the renderer (TextureCache::Texture)
    int imageW = 0, imageH = 0;     // size of the image as the file describes it
    int textureW = 0, textureH = 0; // size actually kept
    bool opaque = false;            // no pixel is transparent: drawn without blending
    bool vector = false;            // an SVG, rasterised at the size it is drawn at
    bool sized = false;             // an SVG rasterised for the size it is drawn at
    int servesW = 0, servesH = 0;   // of an SVG: the drawn size its raster was asked for
    SurfacePtr pixels;              // the texture's pixels, when the cache keeps them
    bool shared = false;            // `pixels` are the texture's own (a software renderer's)
    std::vector<RowSpan> spans;     // of the kept pixels: where each row is not transparent
    std::size_t bytes = 0;          // memory held for it, pixels and texture
    std::uint64_t lastDrawn = 0;    // the cache's frame count when it was last asked for
    bool ahead = false;             // made ahead of need (Prepare) and not drawn yet
    bool madeAhead = false;         // holds a raster made ahead that no drawing has sized yet
    RasterQueue::JobPtr job;        // of an SVG made ahead: its raster while being made
    int jobW = 0, jobH = 0;         // the size that raster is made at
};

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// 96 MiB: a few full-screen backgrounds with the portraits and icons in front of them.
    static constexpr std::size_t DEFAULT_BUDGET = std::size_t{96} << 20;
    /// Drawn frames after which an image that was not drawn is released.
    static constexpr std::uint64_t IDLE_FRAMES = 600;

    /// The image for `path`, loaded on first use. A failed load is not `loaded`.
    const CachedTexture& Get(const std::string& path);
    /// The renderer's texture of a loaded image, made when first asked for; null when it
    /// cannot be made.
    SDL_Texture* Texture(const CachedTexture& entry);
    /// For an SVG: makes sure its texture is sharp when the whole image is drawn at
    /// `fullW` x `fullH` output pixels. Other images are left alone.
    const CachedTexture& Sharpen(const std::string& path, float fullW, float fullH);

    /// Asks for the SVG at `path` to be rasterised ahead of need for drawing the whole image at
    /// `fullW` x `fullH` output pixels (as Sharpen would be asked). Nothing happens for an image
    /// that is not an SVG, one already rasterised for drawing, one that does not fit the budget's
    /// free room (see above), or where rasters cannot be made ahead. A raster made ahead is given
    /// its texture at the end of the frame that sees it made (FrameDone). An `urgent` one is
    /// drawn by the frame being drawn: it is made before those asked for ahead.
    void Prepare(const std::string& path, float fullW, float fullH, bool urgent = false);
    /// The own size of an SVG that Prepare would make ahead (read from the file, nothing
    /// rasterised); false for any other image.
    bool AheadSize(const std::string& path, int& imageW, int& imageH);
    /// Rasters asked for ahead and not made yet.
    std::size_t PreparesPending() { return queue_.Pending(); }

    /// 0 full size, 1 half, 2 quarter (per side). Changing it drops every texture.
    void SetSizeLimit(int limit);
    int SizeLimit() const { return limit_; }

    /// Keeps a copy of every texture's pixels in memory (CachedTexture::pixels), for drawing
    /// them without the renderer. Changing it drops every texture.
    void KeepPixels(bool keep);

    void Release(const std::string& path);
    void ReleaseAll();
    /// Frees the kept pixels of textures that were made again at another size. They stay valid
    /// until then, so that drawing that still refers to them can be finished first.
    void ReleaseReplaced();

    /// Bytes of images the cache may keep beyond what the current frame draws.
    void SetBudget(std::size_t bytes) { budget_ = bytes; }
    std::size_t Budget() const { return budget_; }
    /// Bytes kept now, and the most kept at any time.
    std::size_t Bytes() const { return bytes_; }
    std::size_t PeakBytes() const { return peak_; }
    /// Ends a drawn frame: releases what the budget and the idle rule ask for (see above).
    void FrameDone();

    std::size_t Count() const { return entries_.size() + ahead_.size(); }
    /// How many images have been made so far (to check nothing is made per frame).
    std::size_t Created() const { return created_; }

private:
    void Load(const std::string& path, CachedTexture& entry);
    /// The entry of an SVG not yet rasterised for drawing that can be made ahead, made from the
    /// file's own size when new; null otherwise.
    CachedTexture* AheadEntry(const std::string& path);
    /// Gives the entry its raster at `w` x `h`: `made` when given, else rasterised now; room is
    /// made for it first unless it was kept already.
    void Rasterise(const std::string& path, CachedTexture& entry, int w, int h, bool exact,
                   SurfacePtr made = nullptr, bool makeRoom = true);
    /// The pixels for an unsized SVG drawn at exactly `w` x `h`, when they were asked for ahead
    /// at that size (waiting while they are being made); null otherwise. The job is let go.
    SurfacePtr TakeAhead(CachedTexture& entry, int w, int h);
    /// The room drawing makes before rasterising the entry at `w` x `h`.
    std::size_t RoomFor(const CachedTexture& entry, int w, int h, bool exact) const;
    /// Lets go of the raster the entry had asked for ahead, and of the room kept for it.
    void CancelAhead(CachedTexture& entry);
    /// Turns rasters made ahead into images (their textures are made on this thread).
    void AdoptMade();
    /// Keeps `argb` as the entry's image; false when that fails.
    bool Upload(SurfacePtr argb, CachedTexture& entry);
    /// Makes the entry's texture hold its kept pixels in place of them; false when it cannot.
    bool ShareTexture(CachedTexture& entry);
    void Drop(CachedTexture& entry);
    /// Releases images the current frame has not drawn until `bytes` more fit the budget.
    void MakeRoom(std::size_t bytes);
    /// Releases images last drawn before frame `drawnBefore`, least recently drawn first, until
    /// `room` more bytes fit the budget; also those idle since before `finished` - IDLE_FRAMES.
    /// Images made ahead and not drawn yet go before any drawn one.
    void ReleaseIdle(std::uint64_t drawnBefore, std::size_t room, std::uint64_t finished);
    /// The same for the images made ahead alone; true when one went.
    bool ReleaseAhead(std::uint64_t drawnBefore, std::size_t room, std::uint64_t finished);
    void Account(CachedTexture& entry);
    void ReportOnce(const std::string& path, const char* why);

    SDL_Renderer* renderer_;
    int limit_ = 0;
    bool keepPixels_ = false;
    bool softwareRenderer_ = false;
    std::size_t created_ = 0;
    std::size_t budget_ = DEFAULT_BUDGET;
    std::size_t bytes_ = 0;
    std::size_t peak_ = 0;
    std::uint64_t frame_ = 1;
    std::unordered_map<std::string, CachedTexture> entries_;
    // Made ahead and not drawn yet: apart from the drawn ones, which are kept and released as
    // they would be without them.
    std::unordered_map<std::string, CachedTexture> ahead_;
    std::vector<SurfacePtr> replaced_;
    std::vector<std::vector<RowSpan>> replacedSpans_; // theirs, moved so they stay where they are
    std::vector<TexturePtr> replacedTextures_;        // holding replaced pixels that were shared
    std::unordered_map<std::string, bool> reported_;
    std::size_t jobs_ = 0; // entries with a raster asked for ahead
    // Last: its threads may still be making rasters when the cache goes, and are joined first.
    RasterQueue queue_;
};

} // namespace corvane
