#include "engine/render.h"

#include <algorithm>
#include <cmath>

#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/sprite.h"

namespace eng {

namespace {

// GL blend factors, as particle files spell them.
constexpr int kGlZero = 0;
constexpr int kGlOne = 1;
constexpr int kGlSrcColor = 0x0300;
constexpr int kGlDstColor = 0x0306;

std::uint8_t to_channel(double unit) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

std::uint8_t opacity_of(const Node& node) {
    return static_cast<std::uint8_t>(node.opacity());
}

// A quad covering (0,0)..(w,h) of a node's own space.
Quad node_quad(const Affine& world, double width, double height) {
    Quad q;
    q.corners = {world.apply({0, 0}), world.apply({width, 0}), world.apply({width, height}),
                 world.apply({0, height})};
    return q;
}

void append_picture(const std::shared_ptr<const Image>& image, const Node& node,
                    const Affine& world, DrawList* out) {
    if (!image || node.opacity() == 0) return;
    Quad q = node_quad(world, image->width, image->height);
    q.image = image;
    q.color.a = opacity_of(node);
    out->quads.push_back(std::move(q));
}

void append_color_layer(const ColorLayer& layer, const Affine& world, DrawList* out) {
    if (layer.opacity() == 0) return;
    const Size size = layer.content_size();
    Quad q = node_quad(world, size.width, size.height);
    const Color3 c = layer.color();
    q.color = {c.r, c.g, c.b, opacity_of(layer)};
    out->quads.push_back(std::move(q));
}

// Particles live in world space, so the system's own transform does not move them.
void append_particles(const ParticleSystem& system, DrawList* out) {
    const ParticleDefinition* definition = system.definition();
    if (!definition || !system.texture() || system.opacity() == 0) return;
    const BlendMode blend =
        blend_mode_from_gl(definition->blend_source, definition->blend_destination);
    const double node_alpha = system.opacity() / 255.0;
    for (const Particle& p : system.particles()) {
        if (p.size <= 0) continue;
        const double half = p.size / 2;
        // Clockwise on screen is a negative angle in the y-up world.
        const double radians = -p.rotation * M_PI / 180.0;
        const double c = std::cos(radians) * half;
        const double s = std::sin(radians) * half;
        Quad q;
        q.image = system.texture();
        q.corners = {Vec2{p.position.x - c + s, p.position.y - s - c},
                     Vec2{p.position.x + c + s, p.position.y + s - c},
                     Vec2{p.position.x + c - s, p.position.y + s + c},
                     Vec2{p.position.x - c - s, p.position.y - s + c}};
        q.color = {to_channel(p.color.r), to_channel(p.color.g), to_channel(p.color.b),
                   to_channel(p.color.a * node_alpha)};
        q.blend = blend;
        out->quads.push_back(std::move(q));
    }
}

// The picture a node draws itself, if it draws one.
const std::shared_ptr<const Image>* picture_of(const Node& node) {
    switch (node.type()) {
        case NodeType::Sprite:
            return &static_cast<const Sprite&>(node).image();
        case NodeType::ImageButton:
            return &static_cast<const ImageButton&>(node).current_image();
        case NodeType::Particles:
            return &static_cast<const ParticleSystem&>(node).texture();
        default:
            return nullptr;
    }
}

void append_node_itself(const Node& node, const Affine& world, DrawList* out) {
    switch (node.type()) {
        case NodeType::Sprite:
        case NodeType::ImageButton:
            append_picture(*picture_of(node), node, world, out);
            break;
        case NodeType::ColorLayer:
            append_color_layer(static_cast<const ColorLayer&>(node), world, out);
            break;
        case NodeType::Particles:
            append_particles(static_cast<const ParticleSystem&>(node), out);
            break;
        case NodeType::Node:
        case NodeType::Scene:
        case NodeType::Layer:
        case NodeType::Menu:
            break;
    }
}

void append_subtree(const Node& node, const Affine& parent_world, DrawList* out) {
    if (!node.visible()) return;
    // Passed down rather than asked of each node, which would walk up to the root every time.
    const Affine world = parent_world.then_inner(node.node_to_parent());
    const std::vector<Node*> children = node.children_in_draw_order();
    auto child = children.begin();
    for (; child != children.end() && (*child)->local_z_order() < 0; ++child)
        append_subtree(**child, world, out);
    append_node_itself(node, world, out);
    for (; child != children.end(); ++child) append_subtree(**child, world, out);
}

// Transitions ------------------------------------------------------------------------------------

using Source = CompositeLayer::Source;

void add_quad_indices(CompositeLayer* layer, int top_left, int top_right, int bottom_right,
                      int bottom_left) {
    layer->indices.insert(layer->indices.end(),
                          {top_left, top_right, bottom_right, top_left, bottom_right, bottom_left});
}

CompositeLayer whole_frame(Source source, float alpha) {
    CompositeLayer layer;
    layer.source = source;
    layer.vertices = {
        {0, 0, 0, 0, alpha}, {1, 0, 1, 0, alpha}, {1, 1, 1, 1, alpha}, {0, 1, 0, 1, alpha}};
    add_quad_indices(&layer, 0, 1, 2, 3);
    return layer;
}

float fraction_f(double t) {
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

// The scene turned by `angle` about an axis through the frame's centre lying in the frame
// (x right, y down, both in units of the frame's height), seen in perspective.
CompositeLayer turned_frame(Source source, double angle, Vec2 axis, double aspect) {
    constexpr int kCells = 16;
    // The eye's distance from the frame, in frame heights: enough depth to read as a turn.
    constexpr double kEye = 2.0;
    const double length = std::hypot(axis.x, axis.y);
    const double kx = axis.x / length, ky = axis.y / length;
    const double cos_a = std::cos(angle), sin_a = std::sin(angle);
    CompositeLayer layer;
    layer.source = source;
    for (int row = 0; row <= kCells; ++row) {
        for (int col = 0; col <= kCells; ++col) {
            const double u = static_cast<double>(col) / kCells;
            const double v = static_cast<double>(row) / kCells;
            const double px = (u - 0.5) * aspect, py = v - 0.5;
            // Rodrigues' rotation of a point in the plane z = 0 about an axis in that plane.
            const double along = kx * px + ky * py;
            const double x = px * cos_a + kx * along * (1 - cos_a);
            const double y = py * cos_a + ky * along * (1 - cos_a);
            const double z = (kx * py - ky * px) * sin_a;
            const double perspective = kEye / (kEye - z);
            layer.vertices.push_back({static_cast<float>(x * perspective / aspect + 0.5),
                                      static_cast<float>(y * perspective + 0.5),
                                      static_cast<float>(u), static_cast<float>(v), 1.0f});
        }
    }
    for (int row = 0; row < kCells; ++row) {
        for (int col = 0; col < kCells; ++col) {
            const int top_left = row * (kCells + 1) + col;
            const int bottom_left = top_left + kCells + 1;
            add_quad_indices(&layer, top_left, top_left + 1, bottom_left + 1, bottom_left);
        }
    }
    return layer;
}

// The old scene turns edge-on over the first half; the new one turns in over the second.
std::vector<CompositeLayer> flip(double t, Vec2 axis, double aspect) {
    if (t < 0.5) return {turned_frame(Source::Leaving, t * M_PI, axis, aspect)};
    return {turned_frame(Source::Incoming, (t - 1) * M_PI, axis, aspect)};
}

// The old scene's tiles shrink and fade, row after row from the top, over the new one.
std::vector<CompositeLayer> fade_down_tiles(double t) {
    constexpr int kColumns = 16, kRows = 12;
    // The share of the transition each row takes to go; rows overlap so the wave is smooth.
    constexpr double kRowSpan = 0.4;
    CompositeLayer tiles;
    tiles.source = Source::Leaving;
    for (int row = 0; row < kRows; ++row) {
        const double start = (1 - kRowSpan) * row / (kRows - 1);
        const double gone = std::clamp((t - start) / kRowSpan, 0.0, 1.0);
        if (gone >= 1) continue;
        const float alpha = static_cast<float>(1 - gone);
        for (int col = 0; col < kColumns; ++col) {
            const float u0 = static_cast<float>(col) / kColumns;
            const float v0 = static_cast<float>(row) / kRows;
            const float u1 = static_cast<float>(col + 1) / kColumns;
            const float v1 = static_cast<float>(row + 1) / kRows;
            const float cu = (u0 + u1) / 2, cv = (v0 + v1) / 2;
            const auto shrink = [&](float p, float centre) {
                return centre + (p - centre) * alpha;
            };
            const int first = static_cast<int>(tiles.vertices.size());
            tiles.vertices.push_back({shrink(u0, cu), shrink(v0, cv), u0, v0, alpha});
            tiles.vertices.push_back({shrink(u1, cu), shrink(v0, cv), u1, v0, alpha});
            tiles.vertices.push_back({shrink(u1, cu), shrink(v1, cv), u1, v1, alpha});
            tiles.vertices.push_back({shrink(u0, cu), shrink(v1, cv), u0, v1, alpha});
            add_quad_indices(&tiles, first, first + 1, first + 2, first + 3);
        }
    }
    return {whole_frame(Source::Incoming, 1), std::move(tiles)};
}

// Where a hand from the centre, `angle` clockwise from 12 o'clock, meets the frame's edge.
// Measured in pixels-to-scale units (x times the aspect), so the sweep looks even on screen.
FrameVertex edge_point(double angle, double aspect) {
    const double dx = std::sin(angle), dy = -std::cos(angle);
    const double half_w = aspect / 2, half_h = 0.5;
    double reach = 1e9;
    if (std::fabs(dx) > 1e-12) reach = std::min(reach, half_w / std::fabs(dx));
    if (std::fabs(dy) > 1e-12) reach = std::min(reach, half_h / std::fabs(dy));
    const float x = static_cast<float>((dx * reach) / aspect + 0.5);
    const float y = static_cast<float>(dy * reach + 0.5);
    return {x, y, x, y, 1.0f};
}

// The new scene, revealed by a hand sweeping clockwise from 12 o'clock over the old one.
std::vector<CompositeLayer> radial_wipe(double t, double aspect) {
    const double sweep = t * 2 * M_PI;
    // Each corner of the frame is a bend of the revealed area's outline.
    const double corner = std::atan2(aspect / 2, 0.5);
    const double corners[] = {corner, M_PI - corner, M_PI + corner, 2 * M_PI - corner};
    CompositeLayer fan;
    fan.source = Source::Incoming;
    fan.vertices.push_back({0.5f, 0.5f, 0.5f, 0.5f, 1.0f});
    fan.vertices.push_back(edge_point(0, aspect));
    for (double bend : corners)
        if (bend < sweep) fan.vertices.push_back(edge_point(bend, aspect));
    fan.vertices.push_back(edge_point(sweep, aspect));
    for (int i = 1; i + 1 < static_cast<int>(fan.vertices.size()); ++i)
        fan.indices.insert(fan.indices.end(), {0, i, i + 1});
    return {whole_frame(Source::Leaving, 1), std::move(fan)};
}

}  // namespace

BlendMode blend_mode_from_gl(int source, int destination) {
    if (destination == kGlOne) return BlendMode::Additive;
    if ((source == kGlDstColor && destination == kGlZero) ||
        (source == kGlZero && destination == kGlSrcColor))
        return BlendMode::Multiply;
    return BlendMode::Alpha;
}

void append_to_draw_list(const Node& root, DrawList* out) {
    const Affine parent_world = root.parent() ? root.parent()->node_to_world() : Affine::identity();
    append_subtree(root, parent_world, out);
}

namespace {

void gather_pictures(const Node& node, std::vector<std::shared_ptr<const Image>>* out) {
    const std::vector<Node*> children = node.children_in_draw_order();
    auto child = children.begin();
    for (; child != children.end() && (*child)->local_z_order() < 0; ++child)
        gather_pictures(**child, out);
    const std::shared_ptr<const Image>* picture = picture_of(node);
    if (picture && *picture && std::find(out->begin(), out->end(), *picture) == out->end())
        out->push_back(*picture);
    for (; child != children.end(); ++child) gather_pictures(**child, out);
}

}  // namespace

std::vector<std::shared_ptr<const Image>> pictures_in_tree(const Node& root) {
    std::vector<std::shared_ptr<const Image>> pictures;
    gather_pictures(root, &pictures);
    return pictures;
}

std::vector<CompositeLayer> compose_transition(TransitionProgress progress, double aspect) {
    const double t = std::clamp(progress.fraction, 0.0, 1.0);
    switch (progress.kind) {
        case Transition::None:
            return {whole_frame(Source::Incoming, 1)};
        case Transition::Fade:
            // Through black: the old scene darkens to black, then the new one comes out of it.
            if (t < 0.5)
                return {whole_frame(Source::Leaving, 1),
                        whole_frame(Source::Black, fraction_f(2 * t))};
            return {whole_frame(Source::Incoming, 1),
                    whole_frame(Source::Black, fraction_f(2 * (1 - t)))};
        case Transition::CrossFade:
            return {whole_frame(Source::Leaving, 1), whole_frame(Source::Incoming, fraction_f(t))};
        case Transition::FlipX:
            return flip(t, {0, 1}, aspect);
        case Transition::FlipAngular:
            return flip(t, {aspect, -1}, aspect);
        case Transition::FadeDownTiles:
            return fade_down_tiles(t);
        case Transition::RadialCW:
            return radial_wipe(t, aspect);
    }
    return {whole_frame(Source::Incoming, 1)};
}

}  // namespace eng
