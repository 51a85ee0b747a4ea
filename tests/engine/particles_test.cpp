// Particle systems from definition files: emission over the file's duration, independence from
// the node's actions, and broken files that are reported and never crash.

#include "engine/particles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/test_support.h"

namespace eng {
namespace {

// A definition file with the settings the game's effects use; `extra` goes into the dict.
std::string plist(const std::string& duration, const std::string& extra = "") {
    // The duration is text so that a case can pass any spelling. `extra` comes last on purpose:
    // when a key appears twice the later one wins, so a case can override a setting above without
    // a second template.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>maxParticles</key><integer>20</integer>
    <key>duration</key><real>)" +
           duration + R"(</real>
    <key>particleLifespan</key><real>1</real>
    <key>angle</key><real>90</real>
    <key>speed</key><real>120</real>
    <key>gravityx</key><real>0</real>
    <key>gravityy</key><real>-60</real>
    <key>startParticleSize</key><real>32</real>
    <key>startColorRed</key><real>0.25</real>
    <key>blendFuncDestination</key><integer>1</integer>
    <key>textureFileName</key><string>bubble.png</string>
)" + extra +
           R"(
</dict>
</plist>
)";
}

// The numbers compared with == are exact in binary, such as 0.5 and 0.25, so no tolerance is
// needed.
TEST(ParticleDefinition, ReadsTheSettingsOfAFile) {
    std::string error;
    const auto d = parse_particle_definition(plist("0.5"), &error);
    ASSERT_TRUE(d.has_value()) << error;
    EXPECT_EQ(d->max_particles, 20);
    EXPECT_EQ(d->duration, 0.5);
    EXPECT_EQ(d->speed, 120);
    EXPECT_EQ(d->gravity, Vec2(0, -60));
    EXPECT_EQ(d->start_size, 32);
    EXPECT_EQ(d->start_color.r, 0.25);
    EXPECT_EQ(d->start_color.g, 1) << "absent keys keep their defaults";
    EXPECT_EQ(d->blend_destination, 1);
    EXPECT_EQ(d->texture_name, "bubble.png");
    // The rate is not in the file. It is the pool divided by the lifespan, 20 particles over 1 s,
    // which keeps the pool just about full while emitting.
    EXPECT_EQ(d->emission_rate(), 20);
}

// A file is refused as a whole, with no definition returned, and the error must name the key at
// fault or the kind of damage. Size and variance are judged together and the variance's sign does
// not help: 32 with -2100 reaches 2132, and 2040 with 9 reaches 2049.
TEST(ParticleDefinition, BrokenFilesSayWhatIsWrong) {
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // The last case passes the size limit for a single particle but not for the pool: 20 squares
    // of 1000 × 1000 are 20 million pixels, about 25 screens of 1024 × 768, so maxParticles is the
    // key named.
    const Case kCases[] = {
        {"empty", "", "not XML"},
        {"not XML", "maxParticles = 20", "not XML"},
        {"cut short", plist("1").substr(0, 300), "not XML"},
        {"XML of another kind", "<svg><dict/></svg>", "no <plist><dict>"},
        {"number given as text", plist("1", "<key>speed</key><string>fast</string>"), "speed"},
        {"empty number", plist("1", "<key>angle</key><real></real>"), "angle"},
        {"not a finite number", plist("1", "<key>speed</key><real>inf</real>"), "speed"},
        {"colour given as text", plist("1", "<key>finishColorAlpha</key><string>x</string>"),
         "finishColorAlpha"},
        {"picture name given as a number",
         plist("1", "<key>textureFileName</key><integer>3</integer>"), "textureFileName"},
        {"too many particles", plist("1", "<key>maxParticles</key><integer>1e9</integer>"),
         "maxParticles"},
        {"fewer than none", plist("1", "<key>maxParticles</key><integer>-3</integer>"),
         "maxParticles"},
        // Each particle is filled wherever it covers the screen: a size of a million once took
        // all memory.
        {"particles larger than any screen",
         plist("1", "<key>startParticleSize</key><real>1e6</real>"), "startParticleSize"},
        {"a variance reaching past any screen",
         plist("1", "<key>startParticleSizeVariance</key><real>-2100</real>"), "startParticleSize"},
        {"growing past any screen",
         plist("1",
               "<key>finishParticleSize</key><real>2040</real>"
               "<key>finishParticleSizeVariance</key><real>9</real>"),
         "finishParticleSize"},
        {"a pool filling the screen many times over each frame",
         plist("1", "<key>startParticleSize</key><real>1000</real>"), "maxParticles"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto d = parse_particle_definition(c.text, &error);
        EXPECT_FALSE(d.has_value());
        // Looking for the key's name makes sure the file was refused for the reason intended and
        // not for some other fault.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

class ParticlesTest : public test::EngineTest {
  protected:
    void SetUp() override {
        // The default texture exists here, so a test that expects no asset-missing lines sees none
        // from the picture.
        use_pictures({{"bubble.png", 8, 8}});
        screen_ = run_screen();
    }
    ParticleSystem* add_system(const std::string& file) {
        // The system is made even when its file is broken, so callers must check definition()
        // before relying on it.
        ParticleSystem* system = screen_->add_child(ParticleSystem::create(file), 15);
        // The position is set after creation and before any frame runs, so every particle starts
        // from (512, 200).
        system->set_position({512, 200});
        return system;
    }
    test::ScreenLayer* screen_ = nullptr;
};

TEST_F(ParticlesTest, EmitsForTheFilesDurationThenFadesOut) {
    ParticleSystem* shower = add_system(write_asset("shower.plist", plist("0.5")));
    ASSERT_NE(shower->definition(), nullptr) << all_platform_logged();
    ASSERT_NE(shower->texture(), nullptr);
    EXPECT_TRUE(shower->is_active());
    step_frames(10);
    const size_t early = shower->particles().size();
    EXPECT_GT(early, 0u);
    for (const Particle& p : shower->particles()) {
        // An angle of 90° with no sideways gravity goes straight up. The small tolerance covers a
        // cosine that is not quite 0, and the positions compare directly with the system's own.
        EXPECT_NEAR(p.position.x, 512, 1e-9) << "emitted where the system stands";
        EXPECT_GT(p.position.y, 200) << "thrown upwards";
    }
    step_frames(20);
    // 10 + 20 frames have used up the duration. Inactive means that emission is over, while the
    // particles already out live on.
    EXPECT_FALSE(shower->is_active());
    const size_t at_end = shower->particles().size();
    EXPECT_GT(at_end, early);
    EXPECT_LE(at_end, 20u);
    step_frames(45);  // past the first particle's lifespan of 1 s
    EXPECT_LT(shower->particles().size(), at_end) << "no more are emitted, the old ones die";
    // 135 frames are 2.25 s. The last particle was emitted by 0.5 s and lives 1 s, so the pool
    // must be empty well before this.
    step_frames(60);
    EXPECT_TRUE(shower->particles().empty());
    EXPECT_TRUE(trace_.texts("asset-missing").empty());
}

// A duration of -1 means no end. After 10 s the births and deaths balance at about 20 alive, so
// more than 10 leaves room for rounding.
TEST_F(ParticlesTest, EmitsForeverWhenTheFileSaysSo) {
    ParticleSystem* dryer = add_system(write_asset("dryer.plist", plist("-1")));
    step_frames(600);
    EXPECT_TRUE(dryer->is_active());
    EXPECT_GT(dryer->particles().size(), 10u);
}

// Emission runs on the system's own clock and not as an action on the node, so clearing the
// actions must not touch it.
TEST_F(ParticlesTest, StoppingTheNodesActionsDoesNotStopEmission) {
    ParticleSystem* shower = add_system(write_asset("shower.plist", plist("-1")));
    step_frames(5);
    shower->stop_all_actions();
    step_frames(5);
    shower->stop_all_actions();
    const size_t before = shower->particles().size();
    // The whole test spans 30 frames, half of the 1 s lifespan, so no particle dies in it and the
    // count can just grow while emission goes on.
    step_frames(20);
    EXPECT_GT(shower->particles().size(), before);
    EXPECT_TRUE(shower->is_active());
}

// Five kinds of bad file: empty, endless, not a property list, a wrong type, and absent. All end
// the same way: a system without a definition that is inactive and still dumps under its file
// name.
TEST_F(ParticlesTest, BrokenOrMissingFilesAreReportedOnceAndEmitNothing) {
    std::filesystem::create_symlink("/dev/zero", assets_dir() + "/zero.plist");
    const std::vector<std::string> kFiles = {
        write_asset("empty.plist", ""),
        "zero.plist",  // a device that never ends once ran the reader out of memory
        write_asset("text.plist", "not a property list at all"),
        write_asset("typed.plist", plist("1", "<key>gravityy</key><string>down</string>")),
        "never_made.plist",
    };
    // The second round asks for the same files again; the trace below must still hold a single
    // line for each, in the order of the first round.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& file : kFiles) {
            SCOPED_TRACE(file);
            ParticleSystem* system = add_system(file);
            EXPECT_EQ(system->definition(), nullptr);
            EXPECT_FALSE(system->is_active());
            EXPECT_EQ(system->dump_name(), file);
        }
    }
    // Ten systems without a definition are on the screen by now, and stepping them must be
    // harmless.
    step_frames(30);
    std::vector<std::string> expected;
    for (const std::string& file : kFiles) {
        expected.push_back("asset-missing " + file);
        // The platform log has to name the file too, so that someone reading it can find which one
        // is broken.
        EXPECT_NE(all_platform_logged().find(file), std::string::npos) << all_platform_logged();
    }
    EXPECT_EQ(trace_.texts("asset-missing"), expected);
}

// However short the lives a file asks for, a frame lets go of a bounded number of particles: a
// pool of 100,000 living 1e-300 s once made a second of the game take a minute and a half.
TEST_F(ParticlesTest, AFrameLetsGoOfAThousandParticlesAtMost) {
    // Each row gives the lifespan as the file spells it and the number alive after the first and
    // second frames.
    struct Case {
        const char* lifespan;
        size_t after_one_frame, after_two;
    };
    const Case kCases[] = {
        {"0.5", 1000, 2000},  // 200,000 a second asked for: 3,333 a frame
        {"1e-300", 0, 0},     // a particle that lives less than a frame is never drawn
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lifespan);
        // Each case has its own file name, so its log line can be told from the other's. The
        // particles are 4 units wide because 100,000 at the default 32 would cover over 100
        // million pixels, more than the pool refused above.
        const std::string file = write_asset(
            std::string("short") + c.lifespan + ".plist",
            plist("-1", std::string("<key>maxParticles</key><integer>100000</integer>"
                                    "<key>particleLifespan</key><real>") +
                            c.lifespan + "</real><key>startParticleSize</key><real>4</real>"));
        ParticleSystem* system = add_system(file);
        ASSERT_NE(system->definition(), nullptr) << all_platform_logged();
        step_frame();
        // At 0.5 s the cap holds back 2,333 of the 3,333 asked for, and as none dies within two
        // frames the second adds another 1,000. The held-back ones are not made up later in a
        // bigger burst.
        EXPECT_EQ(system->particles().size(), c.after_one_frame);
        step_frame();
        EXPECT_EQ(system->particles().size(), c.after_two);
        step_frames(58);
        // 1 + 1 + 58 frames make 60, so 60,000 is the most that could be alive even if none had
        // died.
        EXPECT_LE(system->particles().size(), 60 * 1000u);
        // Falling short of what the file asks for is logged, with the pool size and the lifespan,
        // so the thinner effect can be explained.
        EXPECT_NE(all_platform_logged().find(file + "\": 100000 particles living " + c.lifespan),
                  std::string::npos)
            << all_platform_logged();
        // The crowd is taken away so that the next case does not step it as well.
        system->remove_from_parent();
    }
}

// The key appears twice in this file and the later foam.png is the one looked up. A missing
// picture is milder than a broken file: the definition stands and particles are still emitted,
// though without a texture.
TEST_F(ParticlesTest, AMissingParticlePictureIsReported) {
    ParticleSystem* system = add_system(write_asset(
        "foam.plist", plist("1", "<key>textureFileName</key><string>foam.png</string>")));
    ASSERT_NE(system->definition(), nullptr);
    EXPECT_EQ(system->texture(), nullptr);
    step_frames(10);
    EXPECT_FALSE(system->particles().empty());
    // One report for ten frames of emission: the picture is not looked up and reported again for
    // each particle.
    EXPECT_EQ(trace_.texts("asset-missing"), std::vector<std::string>{"asset-missing foam.png"});
}

}  // namespace
}  // namespace eng
