// Sound through SDL_mixer (its dummy driver under CTest): music that loops, effects on
// channels, both volumes, pause and resume; sounds that are missing or are not sound reported
// once; and no sound device at all.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/sdl/audio.h"
#include "tests/display/display_support.h"

namespace display_test {
namespace {

namespace fs = std::filesystem;

// Half a second of a 440 Hz tone, 16-bit mono PCM in a WAV file.
void write_tone(const std::string& path) {
    constexpr int kRate = 22050, kSamples = kRate / 2;
    std::vector<std::int16_t> samples(kSamples);
    for (int i = 0; i < kSamples; ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kRate));
    const auto u32 = [](std::ofstream& out, std::uint32_t v) {
        out.write(reinterpret_cast<const char*>(&v), 4);
    };
    const auto u16 = [](std::ofstream& out, std::uint16_t v) {
        out.write(reinterpret_cast<const char*>(&v), 2);
    };
    const std::uint32_t data_bytes = kSamples * 2;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    u32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 1);  // PCM
    u16(out, 1);  // mono
    u32(out, kRate);
    u32(out, kRate * 2);
    u16(out, 2);
    u16(out, 16);
    out.write("data", 4);
    u32(out, data_bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

class AudioTest : public ::testing::Test {
  protected:
    AudioTest() : app_(nullptr), folder_(fresh_folder("sounds")) {
        trace_.set_engine(&engine());
        engine().set_assets_root(folder_);
        write_tone(folder_ + "/tone.wav");
        std::ofstream(folder_ + "/noise.mp3") << "these bytes are no sound of any kind";
    }
    ~AudioTest() override { fs::remove_all(folder_); }
    eng::Engine& engine() { return app_.engine(); }
    std::vector<std::string> missing() { return trace_.with_kind("asset-missing"); }

    TestApp app_;
    std::string folder_;
    RecordingTrace trace_;
};

TEST_F(AudioTest, MusicLoopsEffectsPlayAndBothPauseAndTakeTheirVolumes) {
    engine().set_audio(eng::make_sdl_audio(engine()));
    eng::Audio& audio = engine().audio();
    audio.play_background_music("tone.wav", true);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    audio.set_background_music_volume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    audio.pause_background_music();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio.resume_background_music();
    EXPECT_EQ(Mix_PausedMusic(), 0);

    audio.set_effects_volume(0.25f);
    EXPECT_NE(audio.play_effect("tone.wav", false, 1, 0, 1), 0u);
    EXPECT_NE(audio.play_effect("tone.wav", false, 1, 0, 1), 0u);
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME / 4);
    // SDL_mixer marks a channel paused with the time since SDL started, and a mark of 0 is no
    // pause: a fast machine gets here within SDL's first millisecond.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    audio.pause_all_effects();
    EXPECT_EQ(Mix_Paused(-1), 2);
    audio.resume_all_effects();
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_TRUE(missing().empty());
    // The trace is written whatever plays the sound.
    EXPECT_EQ(trace_.with_kind("audio").front(), "music tone.wav loop");
}

TEST_F(AudioTest, MissingAndUnreadableSoundsAreReportedOnceAndPlaySilence) {
    // What SDL_mixer would wait on, or read for ever, if it were handed the name.
    ASSERT_EQ(::mkfifo((folder_ + "/fifo.mp3").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder_ + "/zero.mp3");
    engine().set_audio(eng::make_sdl_audio(engine()));
    eng::Audio& audio = engine().audio();
    const std::vector<std::string> kBad = {"noise.mp3", "gone.mp3", "fifo.mp3", "zero.mp3"};
    for (int i = 0; i < 2; ++i) {
        for (const std::string& sound : kBad) {
            SCOPED_TRACE(sound);
            audio.play_background_music(sound, i == 0);
            EXPECT_EQ(audio.play_effect(sound, false, 1, 0, 1), 0u);
        }
    }
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(missing(), kBad);
    // A good sound still plays after the bad ones.
    EXPECT_NE(audio.play_effect("tone.wav", false, 1, 0, 1), 0u);
}

// A page decodes effects ahead of their first play; one that cannot be had says nothing then,
// and its first play reports it, once, as it would have.
TEST_F(AudioTest, EffectsDecodedAheadSayNothingUntilPlayed) {
    std::unique_ptr<eng::Audio> sound = eng::make_sdl_audio(engine());
    EXPECT_TRUE(sound->decode_effect_ahead("tone.wav"));
    EXPECT_TRUE(sound->decode_effect_ahead("tone.wav")) << "kept";
    EXPECT_FALSE(sound->decode_effect_ahead("noise.mp3"));
    EXPECT_FALSE(sound->decode_effect_ahead("gone.mp3"));
    EXPECT_TRUE(missing().empty());
    EXPECT_NE(sound->play_effect("tone.wav", false, 1, 0, 1), 0u);
    EXPECT_EQ(sound->play_effect("noise.mp3", false, 1, 0, 1), 0u);
    EXPECT_EQ(sound->play_effect("noise.mp3", false, 1, 0, 1), 0u);
    EXPECT_EQ(missing(), std::vector<std::string>{"noise.mp3"});
}

TEST_F(AudioTest, WithoutASoundDeviceTheGamePlaysOnSilently) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    ::setenv("SDL_AUDIODRIVER", "none", 1);
    engine().set_audio(eng::make_sdl_audio(engine()));
    if (before) {
        ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
    eng::Audio& audio = engine().audio();
    audio.play_background_music("gone.mp3", true);
    audio.set_background_music_volume(0.5f);
    audio.pause_all_effects();
    audio.play_effect("gone.mp3", false, 1, 0, 1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(missing(), (std::vector<std::string>{"gone.mp3"}));
    EXPECT_EQ(trace_.with_kind("audio").size(), 4u);
}

}  // namespace
}  // namespace display_test
