/*
 * Turns a property list of emitter settings into a checked definition and simulates particle
 * systems from it. The library loads a name once, remembers success and failure alike, and shares
 * the definition read-only between systems. Entering the tree schedules update(), which lets new
 * particles go, then moves all of them and drops the expired ones. Particles live in world space,
 * so moving the node shifts only where new ones start and the centre of the radial pull. Each
 * system has its own random generator, so the order of draws in emit_one() is part of the result.
 */
#include "engine/particles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "engine/asset_file.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace eng {

// A pool of 200 living 2 s gives 100 a second, which just keeps the pool full. A lifespan of 0
// gives rate 0, and update() then emits nothing.
double ParticleDefinition::emission_rate() const {
    return lifespan > 0 ? max_particles / std::max(lifespan, kShortestPacedLifespan) : 0;
}

// ---- parsing ----------------------------------------------------------------------------------

namespace {

// The file is a <plist> holding one <dict> of alternating <key> and value elements.
using PlistValues = std::map<std::string, pugi::xml_node>;

// `out` is written only on success, so a refused value leaves the caller's default alone.
// Infinities and NaN, which strtod accepts, are refused here, so later range checks and arithmetic
// start from finite numbers.
bool read_number(const pugi::xml_node& value, double* out) {
    const std::string kind = value.name();
    if (kind != "real" && kind != "integer") return false;
    const std::string text = value.child_value();
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// The member pointer lets one loop fill every plain number; a new setting of type double needs
// only a row in the table.
struct NumberField {
    const char* key;
    double ParticleDefinition::*field;
};

// Settings read into plain numbers; colours, vectors and counts are read below.
constexpr NumberField kNumberFields[] = {
    {"duration", &ParticleDefinition::duration},
    {"particleLifespan", &ParticleDefinition::lifespan},
    {"particleLifespanVariance", &ParticleDefinition::lifespan_variance},
    {"angle", &ParticleDefinition::angle},
    {"angleVariance", &ParticleDefinition::angle_variance},
    {"speed", &ParticleDefinition::speed},
    {"speedVariance", &ParticleDefinition::speed_variance},
    {"startParticleSize", &ParticleDefinition::start_size},
    {"startParticleSizeVariance", &ParticleDefinition::start_size_variance},
    {"finishParticleSize", &ParticleDefinition::finish_size},
    {"finishParticleSizeVariance", &ParticleDefinition::finish_size_variance},
    {"rotationStart", &ParticleDefinition::start_spin},
    {"rotationStartVariance", &ParticleDefinition::start_spin_variance},
    {"rotationEnd", &ParticleDefinition::end_spin},
    {"rotationEndVariance", &ParticleDefinition::end_spin_variance},
    {"radialAcceleration", &ParticleDefinition::radial_acceleration},
    {"radialAccelVariance", &ParticleDefinition::radial_acceleration_variance},
    {"tangentialAcceleration", &ParticleDefinition::tangential_acceleration},
    {"tangentialAccelVariance", &ParticleDefinition::tangential_acceleration_variance},
};

// Each prefix stands for four keys, made by appending Red, Green, Blue and Alpha: "startColor"
// reads "startColorRed" and so on.
struct ColorField {
    const char* prefix;
    ColorF ParticleDefinition::*field;
};

constexpr ColorField kColorFields[] = {
    {"startColor", &ParticleDefinition::start_color},
    {"startColorVariance", &ParticleDefinition::start_color_variance},
    {"finishColor", &ParticleDefinition::finish_color},
    {"finishColorVariance", &ParticleDefinition::finish_color_variance},
};

// The stored nodes are handles into the parsed document, not copies, so a Reader must not outlive
// the document it was filled from.
class Reader {
  public:
    explicit Reader(PlistValues values) : values_(std::move(values)) {}
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    // A present key of the wrong type is an error; an absent one keeps the default.
    bool number(const std::string& key, double* out, std::string* error) const {
        auto it = values_.find(key);
        if (it == values_.end()) return true;
        if (read_number(it->second, out)) return true;
        *error = "\"" + key + "\" is not a number";
        return false;
    }
    bool text(const std::string& key, std::string* out, std::string* error) const {
        auto it = values_.find(key);
        if (it == values_.end()) return true;
        if (std::string(it->second.name()) == "string") {
            *out = it->second.child_value();
            return true;
        }
        *error = "\"" + key + "\" is not a string";
        return false;
    }

  private:
    PlistValues values_;
};

// The largest a particle of these settings can be: emission spreads a size over its base ± its
// variance, and a negative finish size keeps the start size.
double largest_particle(const ParticleDefinition& d) {
    // A file may give a negative variance, which spreads over the same range as a positive one: 10
    // with -5 still reaches 15, hence the absolute value.
    const double start = d.start_size + std::fabs(d.start_size_variance);
    const double finish =
        d.finish_size < 0 ? start : d.finish_size + std::fabs(d.finish_size_variance);
    return std::max({0.0, start, finish});
}

// Sizes decide what drawing a frame costs: each particle is filled wherever it covers the
// screen, so a file may not ask for particles past what a screen can show.
bool sizes_in_range(const ParticleDefinition& d, std::string* error) {
    // A negative finish size is entered as 0 here, so that an oversized start is reported under
    // its own key and not under one that merely follows it.
    const std::pair<const char*, double> sizes[] = {
        {"startParticleSize", d.start_size + std::fabs(d.start_size_variance)},
        {"finishParticleSize",
         d.finish_size < 0 ? 0 : d.finish_size + std::fabs(d.finish_size_variance)}};
    for (const auto& [key, size] : sizes) {
        if (size > kLargestParticle) {
            *error = format("\"%s\" with its variance reaches %g, past the largest particle, %g",
                            key, size, kLargestParticle);
            return false;
        }
    }
    const double largest = largest_particle(d);
    // The whole pool is taken at its largest size: 64 particles of 512 a side come to exactly
    // 16777216 and pass, 65 do not. The product is computed in double, so it cannot overflow an
    // int.
    if (d.max_particles * largest * largest > kMostParticleCover) {
        *error = format(
            "\"maxParticles\" %d of up to %g a side would fill %g square units a "
            "frame, past %g",
            d.max_particles, largest, d.max_particles * largest * largest, kMostParticleCover);
        return false;
    }
    return true;
}

}  // namespace

std::optional<ParticleDefinition> parse_particle_definition(const std::string& text,
                                                            std::string* error) {
    std::string ignored;
    // Callers may pass null for `error`; pointing it at a local lets everything below write to it
    // without checking.
    if (!error) error = &ignored;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(text.c_str());
    if (!parsed) {
        *error = std::string("not XML: ") + parsed.description();
        return std::nullopt;
    }
    const pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) {
        *error = "no <plist><dict>";
        return std::nullopt;
    }
    PlistValues values;
    // Walks from key to key and takes the sibling right after each as its value. A key with
    // nothing after it is skipped, and of a repeated key the last value wins.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        const pugi::xml_node value = key.next_sibling();
        if (value) values[key.child_value()] = value;
    }
    const Reader in(std::move(values));
    ParticleDefinition d;
    // Read as a double so the range is checked before the cast to int, which drops any fraction:
    // 150.7 becomes 150. An absent key leaves 0, an empty pool that never emits.
    double max_particles = 0;
    if (!in.number("maxParticles", &max_particles, error)) return std::nullopt;
    if (max_particles < 0 || max_particles > kMostParticles) {
        *error = "\"maxParticles\" out of range";
        return std::nullopt;
    }
    d.max_particles = static_cast<int>(max_particles);
    for (const NumberField& f : kNumberFields)
        if (!in.number(f.key, &(d.*f.field), error)) return std::nullopt;
    for (const ColorField& f : kColorFields) {
        ColorF& c = d.*f.field;
        const std::string p = f.prefix;
        if (!in.number(p + "Red", &c.r, error) || !in.number(p + "Green", &c.g, error) ||
            !in.number(p + "Blue", &c.b, error) || !in.number(p + "Alpha", &c.a, error))
            return std::nullopt;
    }
    // Starting from the definition's own values means an absent blend key keeps its default
    // through the cast back to int.
    double blend_source = d.blend_source, blend_destination = d.blend_destination;
    if (!in.number("gravityx", &d.gravity.x, error) ||
        !in.number("gravityy", &d.gravity.y, error) ||
        !in.number("sourcePositionVariancex", &d.source_variance.x, error) ||
        !in.number("sourcePositionVariancey", &d.source_variance.y, error) ||
        !in.number("blendFuncSource", &blend_source, error) ||
        !in.number("blendFuncDestination", &blend_destination, error) ||
        !in.text("textureFileName", &d.texture_name, error))
        return std::nullopt;
    // Blend factors are GL enumerants held in an int; casting a number past that is undefined.
    const std::pair<const char*, double> factors[] = {{"blendFuncSource", blend_source},
                                                      {"blendFuncDestination", blend_destination}};
    for (const auto& [key, factor] : factors) {
        if (!(factor >= INT_MIN && factor <= INT_MAX)) {
            *error = std::string("\"") + key + "\" out of range";
            return std::nullopt;
        }
    }
    d.blend_source = static_cast<int>(blend_source);
    d.blend_destination = static_cast<int>(blend_destination);
    // A negative lifespan is treated as 0, which means no emission at all.
    if (d.lifespan < 0) d.lifespan = 0;
    // Comes last because it needs the count, both sizes and their variances already read.
    if (!sizes_in_range(d, error)) return std::nullopt;
    return d;
}

// ---- library ----------------------------------------------------------------------------------

ParticleLibrary::ParticleLibrary(Engine& engine) : engine_(engine) {}

ParticleLibrary::~ParticleLibrary() = default;

// A name that failed once stays failed for the library's lifetime, even if the file turns up
// later; this is what keeps the report to one per name.
std::shared_ptr<const ParticleDefinition> ParticleLibrary::get(const std::string& file) {
    if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    if (broken_.count(file)) return nullptr;
    std::string text, error;
    std::optional<ParticleDefinition> parsed;
    // Reading and parsing write to the same `error`, so the log below names whichever step failed.
    if (read_asset_file(engine_.pictures().path_of(file), kMostParticleFileBytes, &text, &error))
        parsed = parse_particle_definition(text, &error);
    if (!parsed) {
        broken_.insert(file);
        platform_log("particles", "\"%s\": %s", file.c_str(), error.c_str());
        engine_.report_missing_asset(file);
        return nullptr;
    }
    // Only a warning: the definition is still used as read, and update() enforces the limit frame
    // by frame.
    const double per_frame = parsed->emission_rate() / kFramesPerSecond;
    if (per_frame > kMostEmittedPerFrame)
        platform_log("particles",
                     "\"%s\": %d particles living %g s would be let go %.0f a frame; at most %d "
                     "are, the rest are dropped",
                     file.c_str(), parsed->max_particles, parsed->lifespan, per_frame,
                     kMostEmittedPerFrame);
    auto definition = std::make_shared<const ParticleDefinition>(std::move(*parsed));
    cache_.emplace(file, definition);
    return definition;
}

// ---- system -----------------------------------------------------------------------------------

std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& file) {
    return std::make_unique<ParticleSystem>(file);
}

std::unique_ptr<ParticleSystem> ParticleSystem::create(
    const std::string& file, std::shared_ptr<const ParticleDefinition> definition) {
    return std::make_unique<ParticleSystem>(file, std::move(definition));
}

ParticleSystem::ParticleSystem(const std::string& file)
    : ParticleSystem(file, [&file]() -> std::shared_ptr<const ParticleDefinition> {
          // The lambda runs on the spot to supply the delegated constructor's argument. Without an
          // engine the definition is null and the system stays idle.
          Engine* e = Engine::current();
          return e ? e->particles().get(file) : nullptr;
      }()) {}

ParticleSystem::ParticleSystem(const std::string& file,
                               std::shared_ptr<const ParticleDefinition> definition)
    : file_(file), definition_(std::move(definition)) {
    set_anchor_point({0.5, 0.5});
    // The seed is taken before the definition is looked at, so a system whose file is broken still
    // uses one up and the systems created after it keep the same seeds. Without an engine the
    // generator keeps its fixed default seed.
    if (Engine* e = Engine::current()) random_.seed(e->particles().next_seed());
    if (definition_) {
        active_ = true;
        if (!definition_->texture_name.empty()) texture_ = load_picture(definition_->texture_name);
        // update() never lets the pool grow past max_particles, so this one reservation spares
        // emission any reallocation.
        particles_.reserve(static_cast<size_t>(definition_->max_particles));
    }
}

void ParticleSystem::on_enter() {
    Node::on_enter();
    // A node that enters again while its callback is still scheduled keeps that one. The callback
    // holds a bare `this`, so it relies on ~Node() having the engine forget the node.
    if (definition_ && !is_scheduled("particles"))
        schedule("particles", [this](float dt) { update(dt); });
}

namespace {
// A value spread evenly over base ± variance.
double spread(std::mt19937& random, double base, double variance) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    return base + variance * unit(random);
}
}  // namespace

void ParticleSystem::emit_one() {
    const ParticleDefinition& d = *definition_;
    Particle p;
    // The anchor point is mapped to the world once, at birth; from then on the particle no longer
    // follows the node.
    const Vec2 origin = convert_to_world_space(
        {content_size().width * anchor_point().x, content_size().height * anchor_point().y});
    p.position = {origin.x + spread(random_, 0, d.source_variance.x),
                  origin.y + spread(random_, 0, d.source_variance.y)};
    p.time_to_live = std::max(0.0, spread(random_, d.lifespan, d.lifespan_variance));
    // Degrees become radians here: angle 90 with speed 100 gives a velocity of about (0, 100),
    // straight up.
    const double angle = spread(random_, d.angle, d.angle_variance) * M_PI / 180.0;
    const double speed = spread(random_, d.speed, d.speed_variance);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.size = std::max(0.0, spread(random_, d.start_size, d.start_size_variance));
    // Keeping the start size means this particle's own randomised size, not the base setting, so
    // its size_delta comes out as 0.
    const double end_size =
        d.finish_size < 0 ? p.size
                          : std::max(0.0, spread(random_, d.finish_size, d.finish_size_variance));
    // With no time to live, dividing by 1 avoids a division by zero; such a particle is removed at
    // the end of the same update anyway.
    const double life = p.time_to_live > 0 ? p.time_to_live : 1;
    // Changes are stored per second: growing from 10 to 30 over 2 s gives 10.
    p.size_delta = (end_size - p.size) / life;
    p.rotation = spread(random_, d.start_spin, d.start_spin_variance);
    p.rotation_delta = (spread(random_, d.end_spin, d.end_spin_variance) - p.rotation) / life;
    // Both end colours are clamped to 0..1, so a straight line between them stays in that range
    // for the particle's life and update() has no need to clamp colours.
    auto channel = [&](double base, double variance) {
        return std::clamp(spread(random_, base, variance), 0.0, 1.0);
    };
    const ColorF& sc = d.start_color;
    const ColorF& sv = d.start_color_variance;
    const ColorF& fc = d.finish_color;
    const ColorF& fv = d.finish_color_variance;
    // Braces evaluate left to right, which fixes the draws as red, green, blue, alpha. Passing
    // these as function arguments would leave the order to the compiler and make runs differ
    // between builds.
    p.color = {channel(sc.r, sv.r), channel(sc.g, sv.g), channel(sc.b, sv.b), channel(sc.a, sv.a)};
    const ColorF end{channel(fc.r, fv.r), channel(fc.g, fv.g), channel(fc.b, fv.b),
                     channel(fc.a, fv.a)};
    p.color_delta = {(end.r - p.color.r) / life, (end.g - p.color.g) / life,
                     (end.b - p.color.b) / life, (end.a - p.color.a) / life};
    p.radial_acceleration = spread(random_, d.radial_acceleration, d.radial_acceleration_variance);
    p.tangential_acceleration =
        spread(random_, d.tangential_acceleration, d.tangential_acceleration_variance);
    particles_.push_back(p);
}

// Emission comes before movement, so a new particle already ages and moves by a full dt in the
// update that creates it.
void ParticleSystem::update(double dt) {
    if (!definition_) return;
    const ParticleDefinition& d = *definition_;
    if (active_) {
        const double rate = d.emission_rate();
        if (rate > 0) {
            // The counter holds time not yet turned into particles. At 40 a second one is due
            // every 0.025 s, so a dt of 0.0625 from empty emits two and carries 0.0125 over.
            emit_counter_ += dt;
            const double every = 1.0 / rate;
            int emitted = 0;
            while (emit_counter_ >= every &&
                   particles_.size() < static_cast<size_t>(d.max_particles) &&
                   emitted < kMostEmittedPerFrame) {
                emit_one();
                emit_counter_ -= every;
                ++emitted;
            }
            // When the pool or the frame limit stops emission, the unspent time is thrown away.
            // Kept, it would pile up while the pool is full and come out as a burst once particles
            // die.
            if (particles_.size() >= static_cast<size_t>(d.max_particles) ||
                emitted >= kMostEmittedPerFrame)
                emit_counter_ = 0;
        }
        elapsed_ += dt;
        // Tested after emission, so even a duration of 0 gets one update of emitting; a negative
        // one never ends. Particles already in the air live out their time after active_ turns
        // false.
        if (d.duration >= 0 && elapsed_ >= d.duration) active_ = false;
    }
    // Taken afresh each update, so the radial and tangential pull follows a moving node even
    // though the particles themselves do not.
    const Vec2 origin = convert_to_world_space(
        {content_size().width * anchor_point().x, content_size().height * anchor_point().y});
    for (Particle& p : particles_) {
        p.time_to_live -= dt;
        Vec2 radial{p.position.x - origin.x, p.position.y - origin.y};
        const double length = std::hypot(radial.x, radial.y);
        // A particle exactly on the origin has no direction; its radial vector stays zero, which
        // avoids dividing by zero and leaves only gravity acting on it.
        if (length > 0) radial = {radial.x / length, radial.y / length};
        // The radial direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
        const Vec2 tangential{-radial.y, radial.x};
        // Velocity is advanced before position, so an acceleration already shows in the same step:
        // gravity -100 over 0.1 s makes a resting particle's speed -10 and moves it by -1.
        // Swapping the two would change every path.
        p.velocity.x += (d.gravity.x + radial.x * p.radial_acceleration +
                         tangential.x * p.tangential_acceleration) *
                        dt;
        p.velocity.y += (d.gravity.y + radial.y * p.radial_acceleration +
                         tangential.y * p.tangential_acceleration) *
                        dt;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.size = std::max(0.0, p.size + p.size_delta * dt);
        p.rotation += p.rotation_delta * dt;
        p.color.r += p.color_delta.r * dt;
        p.color.g += p.color_delta.g * dt;
        p.color.b += p.color_delta.b * dt;
        p.color.a += p.color_delta.a * dt;
    }
    // Expired particles are removed after the loop, so none is skipped while iterating. The
    // survivors keep their order, oldest first.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.time_to_live <= 0; }),
                     particles_.end());
}

}  // namespace eng
