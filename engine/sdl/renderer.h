#pragma once
// Draws what the director shows with an SDL renderer: the draw list of the running scene, or
// during a transition the two scenes composited. On a GPU a scene that lies whole and opaque
// under the rest is drawn straight onto the output; one that is turned, cut or faded (and with
// SDL's software renderer, every one) goes through a texture of its own, drawn again only when
// its draw list changes, since every switch of the render target makes a GL renderer wait for
// the GPU.
// The design space is stretched to the whole output, each axis on its own.

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/pictures.h"
#include "engine/render.h"

union SDL_Event;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace eng {

class Director;
class Node;
class Scene;

class SdlRenderer {
  public:
    // Draws with `renderer`, which the caller owns and keeps alive (a window's).
    explicit SdlRenderer(SDL_Renderer* renderer);
    // A software renderer on an offscreen surface of `width` × `height` pixels, for frames and
    // screenshots without a window. Null, with a log line, when SDL cannot make one.
    static std::unique_ptr<SdlRenderer> create_offscreen(int width, int height);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Draws the frame the director shows now onto the renderer's output (not presented).
    void draw_frame(const Director& director);
    // Draws the frame afresh at `width` × `height` pixels and reads it back; empty when the
    // renderer cannot draw into a texture.
    std::optional<Image> capture_frame(const Director& director, int width, int height);

    // Draws one draw list onto the current output of `width` × `height` pixels, the design
    // space being `design`. The building block of frames, public for benchmarks.
    void draw_list(const DrawList& list, Size design, int width, int height);
    // Uploads the textures of the pictures under `root` that have none yet, at most `most` of
    // them, so that the frame that first shows them uploads nothing; true once none is left.
    bool prepare_textures(const Node& root, int most);
    // Uploads the texture of `image` unless it has one; kept as long as the image lives.
    void prepare_texture(const std::shared_ptr<const Image>& image);
    // Uploads at most `most_bytes` more of the texture of `image` (whole rows, one at least), so
    // that a large picture goes up over several refreshes; a frame that draws a picture whose
    // texture is partly up uploads the rest first. True once the texture is whole.
    bool prepare_texture_part(const std::shared_ptr<const Image>& image, std::size_t most_bytes);
    // Has the renderer make now what it would otherwise make on first use in a frame (its
    // shader programs, the transitions' scene pictures at the output's `width` × `height`),
    // drawing nothing anyone sees: one of them a call, so that each can be a short task of
    // its own. False once nothing is left to make.
    bool warm_up_next(int width, int height);
    // Lets go of the textures of pictures that nothing holds any more.
    void release_unused_textures();
    std::size_t texture_count() const { return textures_.size(); }
    // What the pictures' textures and the transitions' targets take, at 4 bytes a pixel.
    std::size_t texture_bytes() const;
    // How many pictures' textures the renderer has made since it began (uploads), for tests and
    // benchmarks.
    long long textures_made() const { return textures_made_; }
    // How many times the renderer has changed what it draws into, for benchmarks.
    long long render_target_switches() const { return target_switches_; }
    SDL_Renderer* sdl_renderer() const { return renderer_; }

  private:
    struct Texture {
        std::weak_ptr<const Image> image;
        SDL_Texture* texture = nullptr;
        // The rows of the picture uploaded so far, from the top.
        int rows_up = 0;
    };
    struct Target {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        // What the texture shows now, while a transition lasts; it holds the pictures drawn.
        DrawList drawn;
        Size design;
        bool holds_drawn = false;
    };

    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* owned_surface);
    static int watch_for_lost_targets(void* renderer, SDL_Event* event);
    void draw_frame_at(const Director& director, int width, int height);
    void draw_scene(const Scene* scene, Size design, int width, int height);
    bool make_target(Target* target, int width, int height);
    bool draw_into_if_changed(Target* target, DrawList* list, Size design, int width, int height);
    void forget_drawn_scenes();
    void forget_every_texture();
    bool switch_target(SDL_Texture* texture);
    void draw_transition(const Director& director, Size design, int width, int height);
    void draw_composite(const CompositeLayer& layer, SDL_Texture* leaving, SDL_Texture* incoming,
                        int width, int height);
    SDL_Texture* texture_for(const std::shared_ptr<const Image>& image);
    // The entry of `image`, its texture made but nothing uploaded when it had none; null when
    // no texture can be made for it.
    Texture* entry_for(const std::shared_ptr<const Image>& image);
    // Uploads the picture's rows from the last uploaded up to `rows` in all.
    void upload_rows(Texture& entry, const Image& image, int rows);
    // Whether `image` has a texture with every row uploaded.
    bool has_whole_texture(const Image* image) const;
    void flush_batch(SDL_Texture* texture, BlendMode blend);
    struct Batch;
    void append_centre_fan(int first, Batch* batch);
    void render_geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices,
                         const std::vector<int>& indices);

    SDL_Renderer* renderer_;
    // Set for offscreen renderers, which own their renderer and surface.
    SDL_Surface* owned_surface_ = nullptr;
    bool software_ = false;
    std::map<const Image*, Texture> textures_;
    Target leaving_target_;
    Target incoming_target_;
    Target capture_target_;
    DrawList list_;
    // The scenes of a transition as they are this frame.
    DrawList leaving_list_, incoming_list_;
    bool told_no_targets_ = false;
    long long target_switches_ = 0;
    long long textures_made_ = 0;
    int warmed_up_ = 0;
    // Set when the driver has let go of what render targets held (a device reset), from
    // wherever SDL's event arrives.
    std::atomic<bool> targets_lost_{false};
    // Set when the drawing device itself was made anew: no texture made before holds anything.
    std::atomic<bool> device_lost_{false};
    // The batch being gathered: quads that share a texture and a blend go in one call.
    std::unique_ptr<Batch> batch_;
};

}  // namespace eng
