#pragma once
// The draw list: what a scene looks like as textured quads in drawing order, and how a
// transition lays two whole-scene pictures over each other. Pure geometry: a backend (SDL in
// engine/sdl/renderer.h) turns it into pixels.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/director.h"
#include "engine/math.h"
#include "engine/pictures.h"

namespace eng {

class Node;

// How a quad's colour meets what is already drawn. Pictures are straight (not premultiplied)
// alpha.
enum class BlendMode { Alpha, Additive, Multiply };

// The blend a particle file asks for with its GL factors (770/771 alpha, 770/1 additive, ...).
BlendMode blend_mode_from_gl(int source, int destination);

// 0..255 a channel; multiplies the picture, or fills the quad when there is none.
struct QuadColor {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// One quad of the frame, in world design units (origin bottom-left, y up).
struct Quad {
    // Null: a plain fill of `color`.
    std::shared_ptr<const Image> image;
    // The picture's bottom-left, bottom-right, top-right and top-left corners.
    std::array<Vec2, 4> corners;
    QuadColor color;
    BlendMode blend = BlendMode::Alpha;
};

struct DrawList {
    std::vector<Quad> quads;
    void clear() { quads.clear(); }
};

// Appends `root` and everything under it in drawing order: a node's negative-z children, the
// node, then its other children, siblings by z and then the order added. Hidden nodes take
// their subtree with them; each node's opacity is its own.
void append_to_draw_list(const Node& root, DrawList* out);

// Every picture `root` and everything under it may draw, hidden nodes included, once each in
// drawing order: what a screen needs uploaded before it is first shown.
std::vector<std::shared_ptr<const Image>> pictures_in_tree(const Node& root);

// ---- transitions ------------------------------------------------------------------------------

// A point of a whole-scene picture: where it lands (x, y) and which point of the scene it shows
// (u, v), both as fractions of the frame with the origin top-left, and how opaque it is there.
struct FrameVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    float alpha = 1;
};

// One layer of a transition's picture: a scene, or black, as indexed triangles.
struct CompositeLayer {
    enum class Source { Leaving, Incoming, Black };
    Source source = Source::Incoming;
    std::vector<FrameVertex> vertices;
    std::vector<int> indices;
};

// The layers that draw a transition at `progress`, bottom first, over a black frame.
// `aspect` is the frame's width over its height, for the flips' perspective.
std::vector<CompositeLayer> compose_transition(TransitionProgress progress, double aspect);

}  // namespace eng
