#pragma once
// Particle systems loaded from particle definition files (XML property lists of emitter
// settings), simulated at the fixed step with a seeded generator so every run looks the same.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/pictures.h"

namespace eng {

class Engine;

struct ColorF {
    double r = 1, g = 1, b = 1, a = 1;
};

// The emitter settings of one file. Gravity emitters only: the files the game uses are all
// of that kind.
struct ParticleDefinition {
    int max_particles = 0;
    double duration = -1;  // seconds of emission; -1 emits forever
    double lifespan = 1, lifespan_variance = 0;
    double angle = 90, angle_variance = 0;  // degrees, counter-clockwise from +x
    double speed = 0, speed_variance = 0;
    Vec2 gravity;
    Vec2 source_variance;
    double start_size = 10, start_size_variance = 0;
    double finish_size = -1, finish_size_variance = 0;  // -1: keep the start size
    double start_spin = 0, start_spin_variance = 0;
    double end_spin = 0, end_spin_variance = 0;
    double radial_acceleration = 0, radial_acceleration_variance = 0;
    double tangential_acceleration = 0, tangential_acceleration_variance = 0;
    ColorF start_color, start_color_variance{0, 0, 0, 0};
    ColorF finish_color, finish_color_variance{0, 0, 0, 0};
    int blend_source = 770;       // GL_SRC_ALPHA
    int blend_destination = 771;  // GL_ONE_MINUS_SRC_ALPHA
    std::string texture_name;
    // Particles a second: the pool refilled over one lifespan (a lifespan under
    // kShortestPacedLifespan paces as that).
    double emission_rate() const;
};

// What one file may ask of a system, so that no file can make a frame's work unbounded.
// The pool of particles alive at once.
constexpr int kMostParticles = 100000;
// A particle's side, in design units: at twice a phone's design width one particle already
// covers the whole screen from anywhere on it.
constexpr double kLargestParticle = 2048;
// The pool times its largest particle's area: about twenty screens of 1024 x 768 filled, each
// frame, by one system (the game's own effects fill less than half of one).
constexpr double kMostParticleCover = 16777216;
// Particles let go in one frame, however short their lives; the rest of the frame's share is
// dropped, not carried over.
constexpr int kMostEmittedPerFrame = 1000;
// Lives shorter than this pace emission as if they were this long: a particle that lives less
// than a frame is never drawn anyway.
constexpr double kShortestPacedLifespan = 0.001;

// Parses the text of a definition file; on failure returns nothing and says why in `error`.
// Settings no screen could show (see the limits above) are failures too.
std::optional<ParticleDefinition> parse_particle_definition(const std::string& text,
                                                            std::string* error);

// Definition files by name, read once each.
class ParticleLibrary {
  public:
    explicit ParticleLibrary(Engine& engine);
    ~ParticleLibrary();
    // Null when the file is missing or broken; reported once per name.
    std::shared_ptr<const ParticleDefinition> get(const std::string& file);
    // A new seed for each system created, so runs repeat exactly.
    std::uint32_t next_seed() { return ++seed_counter_; }

  private:
    Engine& engine_;
    std::map<std::string, std::shared_ptr<const ParticleDefinition>> cache_;
    std::set<std::string> broken_;
    std::uint32_t seed_counter_ = 0;
};

struct Particle {
    Vec2 position;  // world space: emitted particles stay where they were let go
    Vec2 velocity;
    double size = 0, size_delta = 0;
    double rotation = 0, rotation_delta = 0;
    ColorF color, color_delta;
    double radial_acceleration = 0, tangential_acceleration = 0;
    double time_to_live = 0;
};

class ParticleSystem : public Node {
  public:
    // Never null: a file that cannot be loaded is reported and the system emits nothing.
    static std::unique_ptr<ParticleSystem> create(const std::string& file);
    // A system of settings already read; `file` only names it.
    static std::unique_ptr<ParticleSystem> create(
        const std::string& file, std::shared_ptr<const ParticleDefinition> definition);
    explicit ParticleSystem(const std::string& file);
    ParticleSystem(const std::string& file, std::shared_ptr<const ParticleDefinition> definition);

    const std::string& file() const { return file_; }
    const ParticleDefinition* definition() const { return definition_.get(); }
    // The particle picture; null when missing.
    const std::shared_ptr<const Image>& texture() const { return texture_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Still emitting (its duration has not run out).
    bool is_active() const { return active_; }
    // Advances the simulation by dt seconds; driven by the node's own schedule, so stopping
    // the node's actions does not stop it.
    void update(double dt);

    void on_enter() override;
    NodeType type() const override { return NodeType::Particles; }
    std::string dump_name() const override { return file_; }

  private:
    void emit_one();

    std::string file_;
    std::shared_ptr<const ParticleDefinition> definition_;
    std::shared_ptr<const Image> texture_;
    std::vector<Particle> particles_;
    std::mt19937 random_;
    double elapsed_ = 0;
    double emit_counter_ = 0;
    bool active_ = false;
};

}  // namespace eng
