#include "engine/sdl/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/sdl/image_loader.h"

namespace eng {

namespace {

// A point of a quad in output pixels (y down), with the point of the picture it shows.
struct OutputPoint {
    double x = 0, y = 0;
    float u = 0, v = 0;
};

}  // namespace

struct SdlRenderer::Batch {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    // Triangles split for the software renderer.
    std::vector<SDL_Vertex> pieces;
    // A quad cut down to the clip area, and room to cut it in.
    std::vector<OutputPoint> clipped, clip_room;
    SDL_Texture* texture = nullptr;
    BlendMode blend = BlendMode::Alpha;
};

namespace {

SDL_BlendMode sdl_blend(BlendMode blend) {
    switch (blend) {
        case BlendMode::Alpha:
            return SDL_BLENDMODE_BLEND;
        case BlendMode::Additive:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply:
            return SDL_BLENDMODE_MOD;
    }
    return SDL_BLENDMODE_BLEND;
}

// The picture's corners in the order of Quad::corners: bottom-left, bottom-right, top-right,
// top-left, with the picture's rows running top to bottom.
constexpr SDL_FPoint kCornerUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// What transitions' scenes and captured frames are drawn into.
constexpr Uint32 kTargetFormat = SDL_PIXELFORMAT_ARGB8888;

void destroy(SDL_Texture*& texture) {
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
}

// The size of what the renderer draws on now: its target texture, else its window or surface.
void current_output_size(SDL_Renderer* renderer, int* width, int* height) {
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
        SDL_QueryTexture(target, nullptr, nullptr, width, height);
    } else {
        SDL_GetRendererOutputSize(renderer, width, height);
    }
}

// SDL's software renderer (2.26) maps a picture wrongly onto a triangle whose twice-area in
// pixels times the picture's larger side goes past about 2^29: its fixed-point sums overflow.
// Triangles are kept well under that by splitting.
constexpr double kSoftwareTriangleLimit = 1 << 27;

double twice_area(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    return std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                     (c.position.x - a.position.x) * (b.position.y - a.position.y));
}

SDL_Vertex midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
    const auto mix = [](Uint8 p, Uint8 q) { return static_cast<Uint8>((p + q + 1) / 2); };
    return {{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
            {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
             mix(a.color.a, b.color.a)},
            {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

// Quarterings of one triangle at most. Drawn triangles lie within the clip area (see
// kClipReach), so even a picture of 8192 a side over the whole area of a 4K frame needs 7; the
// bound holds the work whatever reaches here.
constexpr int kMostSplits = 8;

// Appends the triangle, cut into quarters until each piece is small enough.
void split_triangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c,
                    double texture_side, std::vector<SDL_Vertex>* out, int depth = 0) {
    if (twice_area(a, b, c) * texture_side <= kSoftwareTriangleLimit || depth >= kMostSplits) {
        out->insert(out->end(), {a, b, c});
        return;
    }
    const SDL_Vertex ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    split_triangle(a, ab, ca, texture_side, out, depth + 1);
    split_triangle(ab, b, bc, texture_side, out, depth + 1);
    split_triangle(ca, bc, c, texture_side, out, depth + 1);
    split_triangle(ab, bc, ca, texture_side, out, depth + 1);
}

// ---- quads far off the frame ------------------------------------------------------------------

struct PixelBox {
    double left, top, right, bottom;
};

// How far past the output, in outputs, a quad may reach and still be drawn as it is. The
// game's own quads stay well within a frame of the edge; a quad reaching further is cut down
// to this area, so no transform can make the renderer's work grow with the quad's size.
constexpr double kClipReach = 1.0;
// A quad wholly this far outside the output (in pixels) covers none of its pixels.
constexpr double kCullMargin = 1.0;

bool finite_points(const OutputPoint* points, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    return true;
}

PixelBox bounds_of(const OutputPoint* points, int count) {
    PixelBox box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.right = std::max(box.right, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    return box;
}

bool wholly_outside(const PixelBox& box, const PixelBox& area) {
    return box.right < area.left || box.left > area.right || box.bottom < area.top ||
           box.top > area.bottom;
}

bool within(const PixelBox& box, const PixelBox& area) {
    return box.left >= area.left && box.right <= area.right && box.top >= area.top &&
           box.bottom <= area.bottom;
}

// The part of a convex polygon on the inner side of one edge of the clip area: `inside` says
// whether a point is, `cross` where a side crosses the edge (as a fraction of the side).
// `kept` is room to work in.
template <class Inside, class Cross>
void clip_by_edge(std::vector<OutputPoint>* polygon, std::vector<OutputPoint>* kept_room,
                  Inside inside, Cross cross) {
    std::vector<OutputPoint>& kept = *kept_room;
    kept.clear();
    const std::size_t n = polygon->size();
    for (std::size_t i = 0; i < n; ++i) {
        const OutputPoint& a = (*polygon)[i];
        const OutputPoint& b = (*polygon)[(i + 1) % n];
        const bool a_in = inside(a), b_in = inside(b);
        if (a_in) kept.push_back(a);
        if (a_in != b_in) {
            const double t = cross(a, b);
            kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                            static_cast<float>(a.u + (b.u - a.u) * t),
                            static_cast<float>(a.v + (b.v - a.v) * t)});
        }
    }
    polygon->swap(kept);
}

// Cuts a convex polygon down to the area; the picture's mapping is kept, being affine.
void clip_polygon(std::vector<OutputPoint>* polygon, std::vector<OutputPoint>* room,
                  const PixelBox& area) {
    clip_by_edge(
        polygon, room, [&](const OutputPoint& p) { return p.x >= area.left; },
        [&](const OutputPoint& a, const OutputPoint& b) {
            return (area.left - a.x) / (b.x - a.x);
        });
    clip_by_edge(
        polygon, room, [&](const OutputPoint& p) { return p.x <= area.right; },
        [&](const OutputPoint& a, const OutputPoint& b) {
            return (area.right - a.x) / (b.x - a.x);
        });
    clip_by_edge(
        polygon, room, [&](const OutputPoint& p) { return p.y >= area.top; },
        [&](const OutputPoint& a, const OutputPoint& b) { return (area.top - a.y) / (b.y - a.y); });
    clip_by_edge(
        polygon, room, [&](const OutputPoint& p) { return p.y <= area.bottom; },
        [&](const OutputPoint& a, const OutputPoint& b) {
            return (area.bottom - a.y) / (b.y - a.y);
        });
}

// Appends the part of a quad (corners in output pixels) within `area`, as a fan about its
// centre: as two triangles, the software renderer would take an upright piece for a rectangle
// to copy (see picture_turned_square). `polygon` and `room` are room to work in.
void append_clipped(const OutputPoint* corners, const PixelBox& area, SDL_Color color,
                    std::vector<OutputPoint>* polygon, std::vector<OutputPoint>* room,
                    std::vector<SDL_Vertex>* vertices, std::vector<int>* indices) {
    polygon->assign(corners, corners + 4);
    clip_polygon(polygon, room, area);
    if (polygon->size() < 3) return;
    const double n = static_cast<double>(polygon->size());
    OutputPoint centre;
    double u = 0, v = 0;
    for (const OutputPoint& p : *polygon) {
        centre.x += p.x / n;
        centre.y += p.y / n;
        u += p.u / n;
        v += p.v / n;
    }
    centre.u = static_cast<float>(u);
    centre.v = static_cast<float>(v);
    const auto vertex = [&](const OutputPoint& p) {
        return SDL_Vertex{{static_cast<float>(p.x), static_cast<float>(p.y)}, color, {p.u, p.v}};
    };
    const int first = static_cast<int>(vertices->size());
    vertices->push_back(vertex(centre));
    for (const OutputPoint& p : *polygon) vertices->push_back(vertex(p));
    const int count = static_cast<int>(polygon->size());
    for (int i = 0; i < count; ++i)
        indices->insert(indices->end(), {first, first + 1 + i, first + 1 + (i + 1) % count});
}

// SDL's software renderer (2.26) draws two triangles that make an upright rectangle as one
// copy of the picture, and gets it transposed when the picture is turned a quarter: its bottom
// edge runs up the screen. Such a quad goes as four triangles about its centre instead.
bool picture_turned_square(const SDL_Vertex* corners) {
    const SDL_FPoint bottom_left = corners[0].position, bottom_right = corners[1].position;
    return std::fabs(bottom_right.x - bottom_left.x) < 0.5f;
}

bool same_quad(const Quad& a, const Quad& b) {
    return a.image == b.image && a.corners == b.corners && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a &&
           a.blend == b.blend;
}

// Pictures are never changed once made, so the same quads draw the same pixels.
bool same_quads(const DrawList& a, const DrawList& b) {
    return std::equal(a.quads.begin(), a.quads.end(), b.quads.begin(), b.quads.end(), same_quad);
}

// A layer that shows its whole scene where it is, opaque: on the black frame, that is the scene
// drawn there itself, pixel for pixel.
bool shows_frame_as_is(const CompositeLayer& layer) {
    constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    constexpr int kTwoTriangles[6] = {0, 1, 2, 0, 2, 3};
    if (layer.vertices.size() != 4 || layer.indices.size() != 6) return false;
    for (int i = 0; i < 4; ++i) {
        const FrameVertex& v = layer.vertices[i];
        if (v.x != kCorners[i][0] || v.y != kCorners[i][1] || v.u != v.x || v.v != v.y ||
            v.alpha != 1)
            return false;
    }
    return std::equal(layer.indices.begin(), layer.indices.end(), kTwoTriangles);
}

void clear_to_black(SDL_Renderer* renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : SdlRenderer(renderer, nullptr) {}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* owned_surface)
    : renderer_(renderer), owned_surface_(owned_surface), batch_(std::make_unique<Batch>()) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    SDL_AddEventWatch(&SdlRenderer::watch_for_lost_targets, this);
}

// A scene kept in its texture would show what the driver lost (black, or worse) for as long
// as the scene stands still.
int SdlRenderer::watch_for_lost_targets(void* renderer, SDL_Event* event) {
    auto* self = static_cast<SdlRenderer*>(renderer);
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET)
        self->targets_lost_ = true;
    // A phone's drawing device is made anew when its app comes back: every texture with it.
    if (event->type == SDL_RENDER_DEVICE_RESET) self->device_lost_ = true;
    return 0;
}

std::unique_ptr<SdlRenderer> SdlRenderer::create_offscreen(int width, int height) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        platform_log("render", "cannot make a %dx%d offscreen surface: %s", width, height,
                     SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        platform_log("render", "cannot make a software renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, surface));
}

SdlRenderer::~SdlRenderer() {
    SDL_DelEventWatch(&SdlRenderer::watch_for_lost_targets, this);
    for (auto& entry : textures_) destroy(entry.second.texture);
    for (Target* target : {&leaving_target_, &incoming_target_, &capture_target_})
        destroy(target->texture);
    if (owned_surface_) {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(owned_surface_);
    }
}

// ---- frames ---------------------------------------------------------------------------------

void SdlRenderer::draw_frame(const Director& director) {
    int width = 0, height = 0;
    current_output_size(renderer_, &width, &height);
    draw_frame_at(director, width, height);
}

void SdlRenderer::draw_frame_at(const Director& director, int width, int height) {
    // Pictures let go to stay within their budget take their textures with them.
    release_unused_textures();
    if (device_lost_.exchange(false)) forget_every_texture();
    if (targets_lost_.exchange(false)) forget_drawn_scenes();
    const Size design = director.visible_size();
    if (director.transition_active()) {
        draw_transition(director, design, width, height);
        return;
    }
    forget_drawn_scenes();
    clear_to_black(renderer_);
    draw_scene(director.running_scene(), design, width, height);
}

void SdlRenderer::draw_scene(const Scene* scene, Size design, int width, int height) {
    list_.clear();
    if (scene) append_to_draw_list(*scene, &list_);
    draw_list(list_, design, width, height);
    // The list holds the pictures; kept, it would keep a left scene's pictures alive.
    list_.clear();
}

bool SdlRenderer::make_target(Target* target, int width, int height) {
    if (target->texture && target->width == width && target->height == height) return true;
    destroy(target->texture);
    target->holds_drawn = false;
    target->drawn.clear();
    target->texture =
        SDL_CreateTexture(renderer_, kTargetFormat, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target->texture) return false;
    target->width = width;
    target->height = height;
    SDL_SetTextureScaleMode(target->texture, SDL_ScaleModeLinear);
    return true;
}

// Draws the list into the target unless the target shows it already; afterwards the target's
// own list is the one drawn, and `list` is left with no meaning.
bool SdlRenderer::draw_into_if_changed(Target* target, DrawList* list, Size design, int width,
                                       int height) {
    if (!make_target(target, width, height)) return false;
    if (target->holds_drawn && target->design == design && same_quads(target->drawn, *list))
        return true;
    target->holds_drawn = false;
    if (!switch_target(target->texture)) return false;
    clear_to_black(renderer_);
    draw_list(*list, design, width, height);
    target->drawn.quads.swap(list->quads);
    target->design = design;
    target->holds_drawn = true;
    return true;
}

void SdlRenderer::forget_every_texture() {
    // What the device held is gone; SDL's own records of it still need letting go. Each picture
    // is made a texture again the first time it is drawn, each target when it is next wanted.
    for (auto& entry : textures_) destroy(entry.second.texture);
    textures_.clear();
    for (Target* target : {&leaving_target_, &incoming_target_, &capture_target_}) {
        destroy(target->texture);
        target->width = target->height = 0;
    }
    forget_drawn_scenes();
}

void SdlRenderer::forget_drawn_scenes() {
    for (Target* target : {&leaving_target_, &incoming_target_}) {
        target->drawn.clear();
        target->holds_drawn = false;
    }
}

bool SdlRenderer::switch_target(SDL_Texture* texture) {
    if (SDL_GetRenderTarget(renderer_) == texture) return true;
    ++target_switches_;
    return SDL_SetRenderTarget(renderer_, texture) == 0;
}

void SdlRenderer::draw_transition(const Director& director, Size design, int width, int height) {
    using Source = CompositeLayer::Source;
    const double aspect = static_cast<double>(width) / height;
    const std::vector<CompositeLayer> layers =
        compose_transition(director.transition_progress(), aspect);
    leaving_list_.clear();
    incoming_list_.clear();
    if (const Scene* leaving = director.leaving_scene())
        append_to_draw_list(*leaving, &leaving_list_);
    if (const Scene* incoming = director.running_scene())
        append_to_draw_list(*incoming, &incoming_list_);

    SDL_Texture* output = SDL_GetRenderTarget(renderer_);
    // A GPU keeps a texture's alpha whole where an opaque scene is drawn, so the scene shows
    // from it as it is. SDL's software renderer may leave a level of alpha off here and there,
    // which the composite shows darker: there the scene stays in its texture, and the
    // software renderer has no GPU to wait for anyway.
    const bool may_draw_straight = !software_;
    // Only the bottom layer lies on the black frame alone, so only it may be drawn straight.
    const auto straight = [&](std::size_t i) {
        return may_draw_straight && i == 0 && shows_frame_as_is(layers[i]);
    };
    bool through[2] = {false, false};
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].source != Source::Black && !straight(i))
            through[layers[i].source == Source::Incoming] = true;

    // Every texture is brought up to date first, so the output is gone back to once at most.
    Target* targets[2] = {&leaving_target_, &incoming_target_};
    DrawList* lists[2] = {&leaving_list_, &incoming_list_};
    bool drawn = true;
    for (int i = 0; i < 2 && drawn; ++i)
        if (through[i]) drawn = draw_into_if_changed(targets[i], lists[i], design, width, height);
    if (!switch_target(output)) drawn = false;
    clear_to_black(renderer_);
    if (!drawn) {
        // A renderer that cannot draw into textures still shows the scene the game is in.
        if (!told_no_targets_)
            platform_log("render", "no render targets: transitions are drawn as a cut");
        told_no_targets_ = true;
        forget_drawn_scenes();
        draw_list(incoming_list_, design, width, height);
    } else {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const int source = layers[i].source == Source::Incoming;
            if (layers[i].source != Source::Black && straight(i)) {
                draw_list(through[source] ? targets[source]->drawn : *lists[source], design, width,
                          height);
            } else {
                draw_composite(layers[i], leaving_target_.texture, incoming_target_.texture, width,
                               height);
            }
        }
    }
    // The lists hold the pictures; kept, they would keep a left scene's pictures alive.
    leaving_list_.clear();
    incoming_list_.clear();
}

void SdlRenderer::draw_composite(const CompositeLayer& layer, SDL_Texture* leaving,
                                 SDL_Texture* incoming, int width, int height) {
    using Source = CompositeLayer::Source;
    SDL_Texture* texture = layer.source == Source::Leaving    ? leaving
                           : layer.source == Source::Incoming ? incoming
                                                              : nullptr;
    const Uint8 shade = texture ? 255 : 0;
    std::vector<SDL_Vertex>& vertices = batch_->vertices;
    vertices.clear();
    for (const FrameVertex& v : layer.vertices) {
        const Uint8 alpha = static_cast<Uint8>(std::lround(std::clamp(v.alpha, 0.0f, 1.0f) * 255));
        vertices.push_back({{v.x * width, v.y * height}, {shade, shade, shade, alpha}, {v.u, v.v}});
    }
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    render_geometry(texture, vertices, layer.indices);
    vertices.clear();
}

// ---- the draw list --------------------------------------------------------------------------

void SdlRenderer::draw_list(const DrawList& list, Size design, int width, int height) {
    if (design.width <= 0 || design.height <= 0) return;
    const float to_x = static_cast<float>(width / design.width);
    const float to_y = static_cast<float>(height / design.height);
    const float top = static_cast<float>(design.height);
    const PixelBox frame{-kCullMargin, -kCullMargin, width + kCullMargin, height + kCullMargin};
    const PixelBox clip_area{-kClipReach * width, -kClipReach * height, (1 + kClipReach) * width,
                             (1 + kClipReach) * height};
    Batch& batch = *batch_;
    // Pictures come in runs (a screen's pieces, a particle system): one lookup a run.
    const Image* last_image = nullptr;
    SDL_Texture* last_texture = nullptr;
    OutputPoint points[4];
    for (const Quad& quad : list.quads) {
        for (int i = 0; i < 4; ++i)
            points[i] = {quad.corners[i].x * to_x, (design.height - quad.corners[i].y) * to_y,
                         kCornerUv[i].x, kCornerUv[i].y};
        // Whatever a node's transform: what cannot be placed, or lies off the frame, costs
        // nothing.
        if (!finite_points(points, 4)) continue;
        const PixelBox box = bounds_of(points, 4);
        if (wholly_outside(box, frame)) continue;
        SDL_Texture* texture = nullptr;
        if (quad.image) {
            if (quad.image.get() != last_image) {
                last_image = quad.image.get();
                last_texture = texture_for(quad.image);
            }
            texture = last_texture;
            if (!texture) continue;
        }
        if (!batch.vertices.empty() && (texture != batch.texture || quad.blend != batch.blend))
            flush_batch(batch.texture, batch.blend);
        batch.texture = texture;
        batch.blend = quad.blend;
        const SDL_Color color{quad.color.r, quad.color.g, quad.color.b, quad.color.a};
        if (!within(box, clip_area)) {
            // In a call of its own, so that no neighbour's triangles pair up with the fan's.
            if (!batch.vertices.empty()) flush_batch(texture, quad.blend);
            append_clipped(points, clip_area, color, &batch.clipped, &batch.clip_room,
                           &batch.vertices, &batch.indices);
            if (!batch.vertices.empty()) flush_batch(texture, quad.blend);
            continue;
        }
        const int first = static_cast<int>(batch.vertices.size());
        for (int i = 0; i < 4; ++i) {
            const Vec2 corner = quad.corners[i];
            batch.vertices.push_back(
                {{static_cast<float>(corner.x) * to_x, (top - static_cast<float>(corner.y)) * to_y},
                 color,
                 kCornerUv[i]});
        }
        if (software_ && texture && picture_turned_square(&batch.vertices[first])) {
            append_centre_fan(first, &batch);
        } else {
            batch.indices.insert(batch.indices.end(),
                                 {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
    if (!batch.vertices.empty()) flush_batch(batch.texture, batch.blend);
}

void SdlRenderer::append_centre_fan(int first, Batch* batch) {
    const SDL_Vertex* corners = &batch->vertices[first];
    const SDL_Vertex centre = midpoint(corners[0], corners[2]);
    batch->vertices.push_back(centre);
    const int middle = first + 4;
    for (int i = 0; i < 4; ++i)
        batch->indices.insert(batch->indices.end(), {middle, first + i, first + (i + 1) % 4});
}

void SdlRenderer::flush_batch(SDL_Texture* texture, BlendMode blend) {
    if (texture) {
        SDL_SetTextureBlendMode(texture, sdl_blend(blend));
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, sdl_blend(blend));
    }
    render_geometry(texture, batch_->vertices, batch_->indices);
    batch_->vertices.clear();
    batch_->indices.clear();
}

void SdlRenderer::render_geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices,
                                  const std::vector<int>& indices) {
    if (software_ && texture) {
        int width = 0, height = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
        const double side = std::max(width, height);
        const auto too_big = [&](std::size_t i) {
            return twice_area(vertices[indices[i]], vertices[indices[i + 1]],
                              vertices[indices[i + 2]]) *
                       side >
                   kSoftwareTriangleLimit;
        };
        bool any_too_big = false;
        for (std::size_t i = 0; i + 2 < indices.size() && !any_too_big; i += 3)
            any_too_big = too_big(i);
        if (any_too_big) {
            std::vector<SDL_Vertex>& pieces = batch_->pieces;
            pieces.clear();
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
                split_triangle(vertices[indices[i]], vertices[indices[i + 1]],
                               vertices[indices[i + 2]], side, &pieces);
            // One call a piece: given them together, the software renderer takes neighbouring
            // pieces for halves of rectangles and loses some.
            for (std::size_t i = 0; i + 2 < pieces.size(); i += 3)
                SDL_RenderGeometry(renderer_, texture, &pieces[i], 3, nullptr, 0);
            return;
        }
    }
    SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

// ---- textures -------------------------------------------------------------------------------

SDL_Texture* SdlRenderer::texture_for(const std::shared_ptr<const Image>& image) {
    Texture* entry = entry_for(image);
    if (!entry) return nullptr;
    // A picture is drawn whole: what is not up yet goes up now.
    if (entry->rows_up < image->height) upload_rows(*entry, *image, image->height);
    return entry->texture;
}

SdlRenderer::Texture* SdlRenderer::entry_for(const std::shared_ptr<const Image>& image) {
    auto it = textures_.find(image.get());
    // A live entry at this address is this very picture; an expired one was a picture since
    // freed whose memory the new one took.
    if (it != textures_.end() && !it->second.image.expired())
        return it->second.texture ? &it->second : nullptr;
    if (it != textures_.end()) destroy(it->second.texture);
    Texture& entry = textures_[image.get()];
    entry.image = image;
    entry.texture = nullptr;
    entry.rows_up = 0;
    if (image->width <= 0 || image->height <= 0) return nullptr;
    entry.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      image->width, image->height);
    if (!entry.texture) {
        platform_log("render", "cannot make a %dx%d texture: %s", image->width, image->height,
                     SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    ++textures_made_;
    return &entry;
}

void SdlRenderer::upload_rows(Texture& entry, const Image& image, int rows) {
    rows = std::min(rows, image.height);
    if (rows <= entry.rows_up) return;
    const int pitch = image.width * 4;
    const SDL_Rect strip{0, entry.rows_up, image.width, rows - entry.rows_up};
    SDL_UpdateTexture(entry.texture, &strip,
                      image.rgba.data() + static_cast<std::size_t>(entry.rows_up) * pitch, pitch);
    entry.rows_up = rows;
}

bool SdlRenderer::has_whole_texture(const Image* image) const {
    auto it = textures_.find(image);
    return it != textures_.end() && !it->second.image.expired() &&
           (!it->second.texture || it->second.rows_up >= image->height);
}

bool SdlRenderer::prepare_texture_part(const std::shared_ptr<const Image>& image,
                                       std::size_t most_bytes) {
    if (!image) return true;
    Texture* entry = entry_for(image);
    if (!entry) return true;
    const std::size_t row_bytes = static_cast<std::size_t>(image->width) * 4;
    const int rows = static_cast<int>(std::max<std::size_t>(1, most_bytes / row_bytes));
    upload_rows(*entry, *image, entry->rows_up + std::min(rows, image->height - entry->rows_up));
    return entry->rows_up >= image->height;
}

void SdlRenderer::release_unused_textures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.image.expired()) {
            destroy(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- screenshots ----------------------------------------------------------------------------

std::optional<Image> SdlRenderer::capture_frame(const Director& director, int width, int height) {
    Target& target = capture_target_;
    if (!make_target(&target, width, height)) {
        platform_log("render", "cannot make a %dx%d frame to capture: %s", width, height,
                     SDL_GetError());
        return std::nullopt;
    }
    SDL_Texture* output = SDL_GetRenderTarget(renderer_);
    if (!switch_target(target.texture)) {
        platform_log("render", "cannot draw into the captured frame: %s", SDL_GetError());
        switch_target(output);
        return std::nullopt;
    }
    draw_frame_at(director, width, height);
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                           image.rgba.data(), width * 4) == 0;
    switch_target(output);
    if (!read) {
        platform_log("render", "cannot read the captured frame: %s", SDL_GetError());
        return std::nullopt;
    }
    return image;
}

}  // namespace eng

// ---- ahead of the frames --------------------------------------------------------------------

namespace eng {

bool SdlRenderer::prepare_textures(const Node& root, int most) {
    int made = 0;
    for (const std::shared_ptr<const Image>& image : pictures_in_tree(root)) {
        if (has_whole_texture(image.get())) continue;
        if (made == most) return false;
        texture_for(image);
        ++made;
    }
    return true;
}

std::size_t SdlRenderer::texture_bytes() const {
    std::size_t bytes = 0;
    for (const auto& entry : textures_)
        if (entry.second.texture)
            if (const std::shared_ptr<const Image> image = entry.second.image.lock())
                bytes += std::size_t(image->width) * std::size_t(image->height) * 4;
    for (const Target* target : {&leaving_target_, &incoming_target_, &capture_target_})
        if (target->texture) bytes += std::size_t(target->width) * std::size_t(target->height) * 4;
    return bytes;
}

void SdlRenderer::prepare_texture(const std::shared_ptr<const Image>& image) {
    if (image) texture_for(image);
}

bool SdlRenderer::warm_up_next(int width, int height) {
    // SDL makes a shader program the first time a kind of drawing needs it, and a page's
    // WebGL then waits for the program to link inside that frame. These are the kinds a
    // frame uses: plain fills, pictures, and during a transition scene pictures drawn from
    // their targets, which are made first, at the output's size; blends are state, not
    // programs. Each kind is drawn into a target, over before anyone sees it, and flushed,
    // which is when SDL makes its program.
    enum Part { kTargets, kFill, kPicture, kScenePicture, kParts };
    if (warmed_up_ >= kParts) return false;
    const int part = warmed_up_++;
    if (part == kTargets) {
        make_target(&leaving_target_, width, height);
        make_target(&incoming_target_, width, height);
        return warmed_up_ < kParts;
    }
    if (!incoming_target_.texture || !leaving_target_.texture) return warmed_up_ < kParts;
    SDL_Texture* picture = nullptr;
    if (part == kPicture) {
        picture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        const std::uint8_t pixel[4] = {0, 0, 0, 0};
        if (picture) SDL_UpdateTexture(picture, nullptr, pixel, 4);
    }
    SDL_Texture* const texture = part == kFill           ? nullptr
                                 : part == kScenePicture ? leaving_target_.texture
                                                         : picture;
    SDL_Texture* output = SDL_GetRenderTarget(renderer_);
    if ((part == kFill || texture) &&
        SDL_SetRenderTarget(renderer_, incoming_target_.texture) == 0) {
        const std::vector<SDL_Vertex> triangle = {{{0, 0}, {255, 255, 255, 255}, {0, 0}},
                                                  {{1, 0}, {255, 255, 255, 255}, {1, 0}},
                                                  {{0, 1}, {255, 255, 255, 255}, {0, 1}}};
        const std::vector<int> indices = {0, 1, 2};
        render_geometry(texture, triangle, indices);
        SDL_SetRenderTarget(renderer_, output);
        SDL_RenderFlush(renderer_);
    }
    if (picture) SDL_DestroyTexture(picture);
    return warmed_up_ < kParts;
}

}  // namespace eng
