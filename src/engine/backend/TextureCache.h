#pragma once
// The sprite textures of one SDL renderer, loaded from image files on first use and kept until
// released. PNG files are loaded once; SVG files are rasterised at exactly the size they are first
// drawn at (so software drawing copies them pixel for pixel, without scaling) and again, in
// steps, only when drawn larger; they are never shrunk, so nothing is rasterised every frame.
// The texture size limit (0 full, 1 half, 2 quarter size per side) shrinks what is kept. A file
// that cannot be loaded is reported once on the log and then draws nothing.

#include <SDL.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

struct CachedTexture {
    SDL_Texture* texture = nullptr; // nullptr: the file could not be loaded
    int imageW = 0, imageH = 0;     // size of the image as the file describes it
    int textureW = 0, textureH = 0; // size actually kept
    bool opaque = false;            // no pixel is transparent: drawn without blending
    bool vector = false;            // an SVG, rasterised at the size it is drawn at
    bool sized = false;             // an SVG rasterised for the size it is drawn at
    SDL_Surface* pixels = nullptr;  // the texture's pixels, when the cache keeps them
};

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture for `path`, loaded on first use. A failed load has a null `texture`.
    const CachedTexture& Get(const std::string& path);
    /// For an SVG: makes sure its texture is sharp when the whole image is drawn at
    /// `fullW` x `fullH` output pixels. Other images are left alone.
    const CachedTexture& Sharpen(const std::string& path, float fullW, float fullH);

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

    std::size_t Count() const { return entries_.size(); }
    /// How many textures have been created so far (to check nothing is made per frame).
    std::size_t Created() const { return created_; }

private:
    void Load(const std::string& path, CachedTexture& entry);
    void Rasterise(const std::string& path, CachedTexture& entry, int w, int h, bool exact);
    /// Makes the texture of `argb`, which it takes over.
    SDL_Texture* Upload(SDL_Surface* argb, CachedTexture& entry);
    void Drop(CachedTexture& entry);
    void ReportOnce(const std::string& path, const char* why);

    SDL_Renderer* renderer_;
    int limit_ = 0;
    bool keepPixels_ = false;
    std::size_t created_ = 0;
    std::unordered_map<std::string, CachedTexture> entries_;
    std::vector<SDL_Surface*> replaced_;
    std::unordered_map<std::string, bool> reported_;
};

} // namespace corvane
