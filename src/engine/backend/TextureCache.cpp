#include "engine/backend/TextureCache.h"

#include "engine/backend/ImageFile.h"
#include "engine/services/Log.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace corvane {
namespace {

bool EndsWithSvg(const std::string& path) {
    // Asked for every image a frame prepares, so without making a string.
    if (path.size() < 4)
        return false;
    const char* ext = path.c_str() + path.size() - 4;
    return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 's' &&
           std::tolower(static_cast<unsigned char>(ext[2])) == 'v' &&
           std::tolower(static_cast<unsigned char>(ext[3])) == 'g';
}

// Sizes grow in steps of about a fifth so that a sprite that is scaled up over many frames is
// rasterised a handful of times, not once a frame.
int StepUp(float size) {
    if (size <= 16.0f)
        return 16;
    const double steps = std::ceil(std::log2(static_cast<double>(size)) * 4.0 - 1e-6);
    return static_cast<int>(std::ceil(std::exp2(steps / 4.0)));
}

constexpr int MAX_RASTER_SIDE = 4096;

bool IsOpaque(SDL_Surface* s) {
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                          static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return opaque;
}

} // namespace

TextureCache::~TextureCache() {
    ReleaseAll();
}

void TextureCache::ReportOnce(const std::string& path, const char* why) {
    if (reported_.emplace(path, true).second)
        Log::Warn("Sprite " + path + " " + why + ": " + SDL_GetError());
}

namespace {

TexturePtr MakeTexture(SDL_Renderer* renderer, SDL_Surface* argb, bool opaque) {
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, argb));
    if (!texture)
        return nullptr;
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(texture.get(), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return texture;
}

} // namespace

bool TextureCache::Upload(SurfacePtr argb, CachedTexture& entry) {
    entry.textureW = argb->w;
    entry.textureH = argb->h;
    entry.opaque = IsOpaque(argb.get());
    // Pixels that are kept are drawn from directly; their texture is made only if the
    // renderer is ever asked to draw them, so most images are held once, not twice.
    if (keepPixels_) {
        entry.spans = RowSpans(argb.get());
        entry.pixels = std::move(argb);
    } else {
        entry.texture = MakeTexture(renderer_, argb.get(), entry.opaque);
        if (!entry.texture)
            return false;
    }
    ++created_;
    entry.loaded = true;
    return true;
}

SDL_Texture* TextureCache::Texture(const CachedTexture& entry) {
    if (entry.texture || !entry.loaded || !entry.pixels)
        return entry.texture.get();
    // Entries live in the map's nodes, which the caller reached through Get.
    auto& kept = const_cast<CachedTexture&>(entry);
    if (!ShareTexture(kept))
        kept.texture = MakeTexture(renderer_, kept.pixels.get(), kept.opaque);
    Account(kept);
    return kept.texture.get();
}

bool TextureCache::ShareTexture(CachedTexture& entry) {
    // A software renderer's streaming texture is a surface whose pixels stay where locking
    // them shows them; the kept pixels move there, so the image is held once, not twice.
    if (!softwareRenderer_)
        return false;
    const SDL_Surface* own = entry.pixels.get();
    TexturePtr texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, own->w, own->h));
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture || SDL_LockTexture(texture.get(), nullptr, &pixels, &pitch) != 0)
        return false;
    const std::size_t row = static_cast<std::size_t>(own->w) * 4;
    for (int y = 0; y < own->h; ++y)
        std::memcpy(static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                    static_cast<const Uint8*>(own->pixels) +
                        static_cast<std::ptrdiff_t>(y) * own->pitch,
                    row);
    SDL_UnlockTexture(texture.get());
    SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(pixels, own->w, own->h, 32, pitch,
                                                       SDL_PIXELFORMAT_ARGB8888));
    if (!view)
        return false;
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(texture.get(), entry.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // Drawing collected this frame may still read the old pixels.
    replaced_.push_back(std::move(entry.pixels));
    entry.pixels = std::move(view);
    entry.texture = std::move(texture);
    entry.shared = true;
    return true;
}

void TextureCache::Account(CachedTexture& entry) {
    bytes_ -= entry.bytes;
    const std::size_t image =
        static_cast<std::size_t>(entry.textureW) * static_cast<std::size_t>(entry.textureH) * 4;
    entry.bytes = entry.shared ? image : (entry.pixels ? image : 0) + (entry.texture ? image : 0);
    if (entry.job)
        entry.bytes +=
            static_cast<std::size_t>(entry.jobW) * static_cast<std::size_t>(entry.jobH) * 4;
    bytes_ += entry.bytes;
    peak_ = std::max(peak_, bytes_);
}

void TextureCache::Drop(CachedTexture& entry) {
    if (entry.job) {
        queue_.Cancel(entry.job);
        entry.job.reset();
        --jobs_;
    }
    // Shared pixels are a view into the texture: the view goes first.
    entry.pixels.reset();
    entry.texture.reset();
    entry.shared = false;
    bytes_ -= entry.bytes;
    entry.bytes = 0;
}

void TextureCache::FrameDone() {
    AdoptMade();
    const std::uint64_t finished = frame_++;
    ReleaseIdle(finished, 0, finished);
}

void TextureCache::MakeRoom(std::size_t bytes) {
    if (bytes_ + bytes > budget_)
        ReleaseIdle(frame_, bytes, 0);
}

void TextureCache::ReleaseIdle(std::uint64_t drawnBefore, std::size_t room,
                               std::uint64_t finished) {
    // What was made ahead and not drawn goes first, and is kept apart, so that the drawn images
    // kept are the ones that would be kept without it (and later frames draw the same rasters).
    bool released = ReleaseAhead(drawnBefore, room, finished);
    std::vector<std::pair<std::uint64_t, const std::string*>> idle;
    for (auto& [path, entry] : entries_)
        if (entry.loaded && entry.lastDrawn < drawnBefore)
            idle.emplace_back(entry.lastDrawn, &path);
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [lastDrawn, path] : idle) {
        if (bytes_ + room <= budget_ && lastDrawn + IDLE_FRAMES >= finished)
            break;
        Release(*path);
        released = true;
    }
#ifdef __GLIBC__
    // Images are large and freed in any order, so the allocator is left with free holes between
    // the images still kept, which it does not give back by itself; what the budget released
    // should leave the process.
    if (released)
        malloc_trim(0);
#endif
}

bool TextureCache::ReleaseAhead(std::uint64_t drawnBefore, std::size_t room,
                                std::uint64_t finished) {
    // Asked every frame while images wait to be drawn: nothing is made unless one must go.
    const bool overBudget = bytes_ + room > budget_;
    bool any = false;
    for (const auto& [path, entry] : ahead_)
        any = any || (entry.lastDrawn < drawnBefore &&
                      (overBudget || entry.lastDrawn + IDLE_FRAMES < finished));
    if (!any)
        return false;
    std::vector<std::pair<std::uint64_t, const std::string*>> idle;
    for (auto& [path, entry] : ahead_)
        if (entry.lastDrawn < drawnBefore)
            idle.emplace_back(entry.lastDrawn, &path);
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    bool released = false;
    for (const auto& [lastDrawn, path] : idle) {
        if (bytes_ + room <= budget_ && lastDrawn + IDLE_FRAMES >= finished)
            continue;
        const auto it = ahead_.find(*path);
        Drop(it->second);
        ahead_.erase(it);
        released = true;
    }
    return released;
}

void TextureCache::Load(const std::string& path, CachedTexture& entry) {
    // An SVG is rasterised at the size it is drawn at; its own size is all that is needed now.
    if (EndsWithSvg(path) && SvgFileSize(path, entry.imageW, entry.imageH)) {
        entry.vector = true;
        entry.loaded = true;
        return;
    }
    SurfacePtr argb;
    {
        const SurfacePtr loaded(IMG_Load(path.c_str()));
        if (!loaded) {
            ReportOnce(path, "cannot be loaded");
            return;
        }
        argb.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    }
    if (!argb) {
        ReportOnce(path, "cannot be converted");
        return;
    }
    entry.imageW = argb->w;
    entry.imageH = argb->h;
    entry.vector = EndsWithSvg(path);
    MakeRoom(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h) * 4);
    const int shift = entry.vector ? 0 : limit_;
    if (shift > 0) {
        const int w = std::max(1, argb->w >> shift), h = std::max(1, argb->h >> shift);
        SurfacePtr small(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (small && SDL_SoftStretchLinear(argb.get(), nullptr, small.get(), nullptr) == 0)
            argb = std::move(small);
    }
    if (!Upload(std::move(argb), entry))
        ReportOnce(path, "cannot be made a texture");
    Account(entry);
}

void TextureCache::Rasterise(const std::string& path, CachedTexture& entry, int w, int h,
                             bool exact, SurfacePtr made, bool makeRoom) {
    // Room is made before the new raster is, so that a scene change does not hold the last
    // scene's images and the new ones at once.
    if (makeRoom)
        MakeRoom(RoomFor(entry, w, h, exact));
    SurfacePtr argb =
        made ? std::move(made) : RasteriseSvg(path, entry.imageW, entry.imageH, w, h, exact);
    if (!argb)
        return;
    // The new raster keeps what describes the image; what it holds is its own.
    CachedTexture sized;
    sized.imageW = entry.imageW;
    sized.imageH = entry.imageH;
    sized.vector = entry.vector;
    sized.sized = entry.sized;
    sized.servesW = entry.servesW;
    sized.servesH = entry.servesH;
    sized.lastDrawn = entry.lastDrawn;
    sized.ahead = entry.ahead;
    if (Upload(std::move(argb), sized)) {
        if (entry.pixels) {
            replaced_.push_back(std::move(entry.pixels));
            replacedSpans_.push_back(std::move(entry.spans));
            // Pixels shared with the texture live as long as it.
            if (entry.shared)
                replacedTextures_.push_back(std::move(entry.texture));
        }
        Drop(entry);
        entry = std::move(sized);
        Account(entry);
    }
}

std::size_t TextureCache::RoomFor(const CachedTexture& entry, int w, int h, bool exact) const {
    int askW = w, askH = h;
    SvgRasterAsk(entry.imageW, entry.imageH, w, h, exact, askW, askH);
    return static_cast<std::size_t>(std::max(askW, w)) *
           static_cast<std::size_t>(std::max(askH, h)) * 4;
}

SurfacePtr TextureCache::TakeAhead(CachedTexture& entry, int w, int h) {
    if (!entry.job)
        return nullptr;
    SurfacePtr pixels;
    if (entry.jobW == w && entry.jobH == h)
        pixels = queue_.Take(entry.job);
    CancelAhead(entry);
    return pixels;
}

void TextureCache::CancelAhead(CachedTexture& entry) {
    if (!entry.job)
        return;
    queue_.Cancel(entry.job);
    entry.job.reset();
    --jobs_;
    // The room kept for the raster, which the entry's own images do not hold yet.
    Account(entry);
}

void TextureCache::AdoptMade() {
    if (jobs_ == 0)
        return;
    for (auto* map : {&ahead_, &entries_}) {
        for (auto& [path, entry] : *map) {
            if (!entry.job || !queue_.Made(entry.job))
                continue;
            const int w = entry.jobW, h = entry.jobH;
            SurfacePtr pixels = TakeAhead(entry, w, h);
            // One that failed is tried again, and reported, when it is drawn. Its room was
            // kept when it was asked for (and making room here could release entries under
            // this loop).
            if (pixels && (w != entry.textureW || h != entry.textureH)) {
                Rasterise(path, entry, w, h, true, std::move(pixels), false);
                entry.madeAhead = true;
            }
        }
    }
}

CachedTexture* TextureCache::AheadEntry(const std::string& path) {
    if (!RasterQueue::Available() || !EndsWithSvg(path) || entries_.count(path))
        return nullptr;
    auto it = ahead_.find(path);
    if (it == ahead_.end()) {
        // Only the SVG's own size is read now; one whose size cannot be read is left to the
        // frame that draws it.
        int imageW = 0, imageH = 0;
        if (!SvgFileSize(path, imageW, imageH))
            return nullptr;
        it = ahead_.emplace(path, CachedTexture{}).first;
        CachedTexture& made = it->second;
        made.imageW = imageW;
        made.imageH = imageH;
        made.vector = true;
        made.loaded = true;
        made.ahead = true;
        made.lastDrawn = frame_ - 1;
    }
    return &it->second;
}

bool TextureCache::AheadSize(const std::string& path, int& imageW, int& imageH) {
    const CachedTexture* entry = AheadEntry(path);
    if (!entry)
        return false;
    imageW = entry->imageW;
    imageH = entry->imageH;
    return true;
}

void TextureCache::Prepare(const std::string& path, float fullW, float fullH, bool urgent) {
    CachedTexture* found = AheadEntry(path);
    if (!found)
        return;
    CachedTexture& entry = *found;
    // Asked for again and again while it waits to be drawn, it counts as drawn a frame ago: the
    // idle rule leaves it, only what draws needs room before it, and making room for it below
    // cannot release it.
    entry.lastDrawn = std::max(entry.lastDrawn, frame_ - 1);
    const float divisor = static_cast<float>(1 << limit_);
    const int w = std::clamp(static_cast<int>(std::lround(fullW / divisor)), 1, MAX_RASTER_SIDE);
    const int h = std::clamp(static_cast<int>(std::lround(fullH / divisor)), 1, MAX_RASTER_SIDE);
    // One raster ahead an image: the first size asked for stands (an image shown at several
    // sizes at once would otherwise be made again and again); drawing makes the others.
    if (entry.job && urgent && entry.jobW == w && entry.jobH == h)
        queue_.Hurry(entry.job);
    if (entry.job || entry.madeAhead)
        return;
    // Only into room that is free: releasing a drawn image for a guess would change which images
    // are kept, and with that the rasters later frames draw.
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    // Guesses asked for neither in this frame nor the last one make way for this one; drawn
    // images never do.
    if (bytes_ + bytes > budget_ && frame_ > 2)
        ReleaseAhead(frame_ - 2, bytes, 0);
    if (bytes_ + bytes > budget_)
        return;
    entry.job = queue_.Submit(path, entry.imageW, entry.imageH, w, h, true, urgent);
    if (!entry.job)
        return;
    ++jobs_;
    entry.jobW = w;
    entry.jobH = h;
    Account(entry);
}

const CachedTexture& TextureCache::Get(const std::string& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) {
        // An image made ahead joins the drawn ones when it is first drawn, as a new one would.
        if (auto ahead = ahead_.find(path); ahead != ahead_.end()) {
            it = entries_.insert(ahead_.extract(ahead)).position;
        } else {
            it = entries_.emplace(path, CachedTexture{}).first;
            Load(path, it->second);
        }
    }
    it->second.lastDrawn = frame_;
    it->second.ahead = false;
    return it->second;
}

const CachedTexture& TextureCache::Sharpen(const std::string& path, float drawW, float drawH) {
    auto it = entries_.find(path);
    if (it == entries_.end()) {
        Get(path);
        it = entries_.find(path);
    }
    CachedTexture& entry = it->second;
    entry.lastDrawn = frame_;
    entry.ahead = false;
    if (entry.loaded && entry.vector) {
        const float divisor = static_cast<float>(1 << limit_);
        if (!entry.sized) {
            const int exactW =
                std::clamp(static_cast<int>(std::lround(drawW / divisor)), 1, MAX_RASTER_SIDE);
            const int exactH =
                std::clamp(static_cast<int>(std::lround(drawH / divisor)), 1, MAX_RASTER_SIDE);
            SurfacePtr ahead = TakeAhead(entry, exactW, exactH);
            if (exactW != entry.textureW || exactH != entry.textureH) {
                // A raster made ahead at another size goes first, as if it had never been made:
                // room is made for the new one as it would be without it.
                if (entry.madeAhead)
                    Drop(entry);
                Rasterise(path, entry, exactW, exactH, true, std::move(ahead));
            } else if (entry.madeAhead) {
                // Made ahead at this very size: room is made as drawing would have made it for
                // the raster (which holds its own part of it already).
                const std::size_t room = RoomFor(entry, exactW, exactH, true);
                MakeRoom(room > entry.bytes ? room - entry.bytes : 0);
            }
            entry.madeAhead = false;
            entry.sized = true;
            entry.servesW = exactW;
            entry.servesH = exactH;
            if (!entry.pixels && !entry.texture) {
                entry.loaded = false;
                ReportOnce(path, "cannot be rasterised");
            }
            return entry;
        }
        // Growth is measured against the size the raster was asked for, not the size it came
        // out at: the rasteriser keeps the image's shape, so a drawing stretched out of that
        // shape, or beyond the largest raster, would otherwise be rasterised again every frame.
        const float most = static_cast<float>(MAX_RASTER_SIDE);
        const float needW = std::min(drawW / divisor, most),
                    needH = std::min(drawH / divisor, most);
        const float hadW = static_cast<float>(entry.servesW),
                    hadH = static_cast<float>(entry.servesH);
        if (needW > hadW + 0.5f || needH > hadH + 0.5f) {
            const float grow = std::max(static_cast<float>(StepUp(needW)) / hadW,
                                        static_cast<float>(StepUp(needH)) / hadH);
            const int w = std::min(MAX_RASTER_SIDE, static_cast<int>(std::ceil(hadW * grow)));
            const int h = std::min(MAX_RASTER_SIDE, static_cast<int>(std::ceil(hadH * grow)));
            Rasterise(path, entry, w, h, false);
            entry.servesW = w;
            entry.servesH = h;
        }
    }
    return entry;
}

void TextureCache::SetSizeLimit(int limit) {
    limit = std::clamp(limit, 0, 2);
    if (limit == limit_)
        return;
    limit_ = limit;
    ReleaseAll();
}

void TextureCache::KeepPixels(bool keep) {
    if (keep == keepPixels_)
        return;
    keepPixels_ = keep;
    SDL_RendererInfo info;
    softwareRenderer_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                        (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    ReleaseAll();
}

void TextureCache::Release(const std::string& path) {
    // An image is in one of the two maps; `path` may be its own key, gone once it is erased.
    for (auto* map : {&entries_, &ahead_}) {
        const auto it = map->find(path);
        if (it == map->end())
            continue;
        Drop(it->second);
        map->erase(it);
        return;
    }
}

void TextureCache::ReleaseAll() {
    for (auto* map : {&entries_, &ahead_}) {
        for (auto& [path, entry] : *map)
            Drop(entry);
        map->clear();
    }
    bytes_ = 0;
    ReleaseReplaced();
}

void TextureCache::ReleaseReplaced() {
    // Replaced pixels that were shared are views into the replaced textures: they go first.
    replaced_.clear();
    replacedSpans_.clear();
    replacedTextures_.clear();
}

} // namespace corvane
