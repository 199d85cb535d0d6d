#pragma once
// Drawing straight into the pixels of an ARGB8888 surface: rectangles of one colour and
// unscaled copies of one surface onto another, blended or not, tinted or not. Each gives, bit for
// bit, what SDL's software renderer gives for the same drawing (the same rounding of the blend,
// of the tint and of the surface's own alpha), only several times faster and without
// allocating: it works on four or eight pixels at once where SDL works on one. The renderer uses
// these when it knows the surface its software renderer draws into.

#include <SDL.h>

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

} // namespace corvane
