#pragma once
// Geometry of the design space: origin bottom-left, y up, design units.

#include <optional>

namespace eng {

// A point or a vector. Double precision, so that relative moves that add up over many frames
// land exactly where the sum of their deltas says.
struct Vec2 {
    double x = 0;
    double y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr bool operator==(Vec2 o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(Vec2 o) const { return !(*this == o); }
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    constexpr bool operator==(Size o) const { return width == o.width && height == o.height; }
};

// An axis-aligned box. Boxes are closed: the points on the edges belong to the box.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    double min_x() const { return origin.x; }
    double min_y() const { return origin.y; }
    double max_x() const { return origin.x + size.width; }
    double max_y() const { return origin.y + size.height; }

    // Edges included.
    bool contains_point(Vec2 p) const;
    // Boxes that only touch overlap; a box of size 0 overlaps when its point lies inside or on
    // the edge of the other.
    bool intersects(const Rect& other) const;
};

// 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine identity() { return {}; }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ inner: apply inner first, then this.
    Affine then_inner(const Affine& inner) const;
    // Empty when the transform squashes the plane (a scale of 0 somewhere on the way).
    std::optional<Affine> inverse() const;
    // The bounding box of a rectangle after this transform.
    Rect apply(const Rect& r) const;
};

}  // namespace eng
