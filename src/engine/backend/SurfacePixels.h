#pragma once
// Drawing straight into the pixels of an ARGB8888 surface: rectangles of one colour and
// unscaled copies of one surface onto another, blended or not, tinted or not. Each gives, bit for
// bit, what SDL's software renderer gives for the same drawing (the same rounding of the blend,
// of the tint and of the surface's own alpha), only several times faster and without
// allocating: it works on four or eight pixels at once where SDL works on one. The renderer uses
// these when it knows the surface its software renderer draws into.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace corvane {

/// The pixels of one row of an image that are not fully transparent lie in [begin, end);
/// begin == end for a row with none.
struct RowSpan {
    int begin = 0, end = 0;
};

/// The span of every row of an ARGB8888 surface.
std::vector<RowSpan> RowSpans(const SDL_Surface* s);

/// Fills `rect` (cut to `clip` and to the surface) with `colour`: replacing the pixels when
/// `blend` is false, blended over them by the colour's alpha when true. `dst` must be ARGB8888.
void FillSurfaceRect(SDL_Surface* dst, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color colour,
                     bool blend);

/// Copies `srcRect` of `src` to `dst` with its top left at (`x`, `y`), cut to `clip` and to
/// the surface, without scaling. Each source colour is multiplied by `tint` (its alpha too);
/// with `blend` the result is blended over the pixels by its alpha, without it it replaces
/// them. Both surfaces must be ARGB8888 and must not overlap. `spans`, when given, are the
/// source's RowSpans: a blended copy then leaves the transparent ends of each row alone, as
/// blending them would leave the pixels as they are. `cover`, given with a plain copy (neither
/// blended nor tinted), is a colour blended over the copied pixels in the same pass, as
/// FillSurfaceRect would blend it over them afterwards.
void BlitSurfaceRect(const SDL_Surface* src, const SDL_Rect& srcRect, SDL_Surface* dst, int x,
                     int y, const SDL_Rect& clip, SDL_Color tint, bool blend,
                     const RowSpan* spans = nullptr, const SDL_Color* cover = nullptr);

/// A plain copy (neither blended nor tinted) with a translucent `cover` blended over it, for
/// every pixel of `rows`, where the source pixel of `rows`' top left is `from` of `src`; both
/// the copy and the cover must reach every pixel of `rows`. Within the spans of a row - held in
/// `spans` from `first[row]` to `first[row + 1]`, sorted and apart, in `dst`'s columns - only
/// the copy is done: something else is drawn there between the two, and CoverSpans blends the
/// cover over it afterwards. Everywhere else the copy and the cover are one pass.
void CopyUnderCover(const SDL_Surface* src, SDL_Point from, SDL_Surface* dst, const SDL_Rect& rows,
                    SDL_Color cover, const RowSpan* spans, const int* first);
/// The cover of CopyUnderCover blended over the spans it left.
void CoverSpans(SDL_Surface* dst, const SDL_Rect& rows, SDL_Color cover, const RowSpan* spans,
                const int* first);

/// A copy of part of an image scaled to another size, as SDL's software renderer places it: the
/// part `from` of the source is scaled to the size of `to` and lands at `to`'s place, and what
/// of that lies inside `clip` is drawn.
struct ScaledCopy {
    SDL_Rect from;
    SDL_Rect to;
    SDL_Rect clip;
};

/// Where SDL's software renderer, drawing into a `surfaceW` x `surfaceH` surface with `clip`
/// (which lies inside the surface), puts a copy of `srcRect` of a `srcW` x `srcH` texture into
/// `dstRect` of another size. A copy that reaches beyond the surface is scaled whole and then cut
/// to the clip; one that lies inside it is first cut to the clip in proportion, which rounds
/// the part of the source anew. False when nothing is drawn.
bool PlaceScaledCopy(int srcW, int srcH, const SDL_Rect& srcRect, const SDL_Rect& dstRect,
                     int surfaceW, int surfaceH, const SDL_Rect& clip, ScaledCopy& out);

/// Buffers for ScaleSurfaceRect, kept by its caller: once they have grown, scaling allocates
/// nothing.
struct ScaleScratch {
    std::vector<std::uint32_t> row;
    std::vector<std::uint16_t> sums;
    struct Column {
        std::int32_t index;
        std::uint32_t weights; // the left pixel's weight in the low half, the right's above it
    };
    std::vector<Column> columns;
};

/// Draws `copy` of `src` into `dst` (ARGB8888 both), cut further to `clip`: the scaled picture
/// SDL's software renderer makes with linear filtering (each pixel weighs the four source
/// pixels around its centre in steps of 1/128, vertically first, as SDL's SSE2 scaler does),
/// then tinted and blended or copied as BlitSurfaceRect does. Both surfaces must be ARGB8888
/// and must not overlap.
void ScaleSurfaceRect(const SDL_Surface* src, const ScaledCopy& copy, SDL_Surface* dst,
                      const SDL_Rect& clip, SDL_Color tint, bool blend, ScaleScratch& scratch);

} // namespace corvane
