/*
 * Implements the box tests and the composition, inversion and application of affine transforms.
 */
#include "engine/math.h"

#include <algorithm>

namespace eng {

bool Rect::contains_point(Vec2 p) const {
    return p.x >= min_x() && p.x <= max_x() && p.y >= min_y() && p.y <= max_y();
}

bool Rect::intersects(const Rect& o) const {
    // Boxes overlap unless one lies wholly to one side of the other. The strict comparisons let x
    // ranges 0..10 and 10..20 meet.
    return !(max_x() < o.min_x() || o.max_x() < min_x() || max_y() < o.min_y() ||
             o.max_y() < min_y());
}

Affine Affine::then_inner(const Affine& m) const {
    Affine r;
    r.a = a * m.a + c * m.b;
    r.b = b * m.a + d * m.b;
    r.c = a * m.c + c * m.d;
    r.d = b * m.c + d * m.d;
    // The inner offset passes through this transform's linear part: a scale of 2 around an inner
    // move of 3 gives tx = 6.
    r.tx = a * m.tx + c * m.ty + tx;
    r.ty = b * m.tx + d * m.ty + ty;
    return r;
}

std::optional<Affine> Affine::inverse() const {
    const double det = a * d - b * c;
    if (det == 0) return std::nullopt;
    Affine r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // Undoes the offset in the inverse's own scale: scale 2 with tx = 6 gives -12 / 4 = -3.
    r.tx = (c * ty - d * tx) / det;
    r.ty = (b * tx - a * ty) / det;
    return r;
}

Rect Affine::apply(const Rect& r) const {
    // A turn can make any corner the extreme one, so all four are mapped; a quarter turn makes a 4
    // by 2 box 2 by 4.
    const Vec2 corners[4] = {apply(Vec2{r.min_x(), r.min_y()}), apply(Vec2{r.max_x(), r.min_y()}),
                             apply(Vec2{r.min_x(), r.max_y()}), apply(Vec2{r.max_x(), r.max_y()})};
    double lo_x = corners[0].x, hi_x = corners[0].x, lo_y = corners[0].y, hi_y = corners[0].y;
    for (const Vec2& p : corners) {
        lo_x = std::min(lo_x, p.x);
        hi_x = std::max(hi_x, p.x);
        lo_y = std::min(lo_y, p.y);
        hi_y = std::max(hi_y, p.y);
    }
    return {lo_x, lo_y, hi_x - lo_x, hi_y - lo_y};
}

}  // namespace eng
