// Particle definition files from arbitrary bytes: the parser either gives settings the
// simulation can use or says why not, and never crashes. Settings it takes are then run as the
// game runs them, a few frames of emission, simulation and drawing through the software
// renderer, so that settings which make a frame's work or memory grow without bound show up as
// hangs or running out of memory, not only those that crash.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/pictures.h"
#include "engine/render.h"
#include "engine/sdl/renderer.h"
#include "fuzz/fuzz_support.h"

namespace {

// Frames each input's system runs: enough to fill a pool at the most a frame lets go and to
// draw what it holds several times over.
constexpr int kFrames = 8;
// A small frame keeps each input quick; the renderer's bounds are relative to the frame.
constexpr int kFrameWidth = 256, kFrameHeight = 192;
constexpr eng::Size kDesign{1024, 768};

// Every particle file names its picture; any name gets this one, so every system draws.
class AnyPicture final : public eng::ImageLoader {
  public:
    std::shared_ptr<const eng::Image> load(const std::string&, std::size_t) override {
        auto image = std::make_shared<eng::Image>();
        image->width = image->height = 64;
        image->rgba.assign(64 * 64 * 4, 0xc0);
        return image;
    }
};

// What the systems run in: an application, so nodes find their engine and pictures, and an
// offscreen renderer.
struct World {
    World() {
        app.engine().pictures().set_loader(std::make_unique<AnyPicture>());
        renderer = eng::SdlRenderer::create_offscreen(kFrameWidth, kFrameHeight);
    }
    eng::Application app;
    std::unique_ptr<eng::SdlRenderer> renderer;
    eng::DrawList list;
};

void run_frames(World& world, std::shared_ptr<const eng::ParticleDefinition> definition) {
    const int most = definition->max_particles;
    auto system = eng::ParticleSystem::create("fuzz.plist", std::move(definition));
    system->set_position({kDesign.width / 2, kDesign.height / 2});
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::size_t before = system->particles().size();
        system->update(eng::kFixedStep);
        const std::size_t after = system->particles().size();
        FUZZ_REQUIRE(after <= static_cast<std::size_t>(most));
        FUZZ_REQUIRE(after <= before + eng::kMostEmittedPerFrame);
        world.list.clear();
        eng::append_to_draw_list(*system, &world.list);
        FUZZ_REQUIRE(world.list.quads.size() <= after);
        if (world.renderer)
            world.renderer->draw_list(world.list, kDesign, kFrameWidth, kFrameHeight);
    }
    world.list.clear();
    system.reset();
    // Each input names a picture of its own; what no system shows any more goes.
    world.app.engine().pictures().release_unused();
    if (world.renderer) world.renderer->release_unused_textures();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_platform_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* world = new World();  // never destroyed: libFuzzer leaves by exit()
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto definition = eng::parse_particle_definition(text, &error);
    if (!definition) {
        FUZZ_REQUIRE(!error.empty());
        return 0;
    }
    // The simulation sizes its pool, its emission pace and its particles from these.
    FUZZ_REQUIRE(definition->max_particles >= 0 &&
                 definition->max_particles <= eng::kMostParticles);
    FUZZ_REQUIRE(definition->lifespan >= 0);
    const double rate = definition->emission_rate();
    FUZZ_REQUIRE(std::isfinite(rate) && rate >= 0);
    FUZZ_REQUIRE(definition->start_size + std::fabs(definition->start_size_variance) <=
                 eng::kLargestParticle);
    run_frames(*world, std::make_shared<const eng::ParticleDefinition>(std::move(*definition)));
    return 0;
}
