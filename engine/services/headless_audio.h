#pragma once
// Audio for runs without a sound device: plays nothing, but checks that every sound the game
// asks for is there and looks like an MP3, so a missing sound shows up headless too.

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "engine/services/audio.h"

namespace eng {

class Engine;

class HeadlessAudio final : public Audio {
  public:
    explicit HeadlessAudio(Engine& engine) : engine_(engine) {}
    void play_background_music(const std::string& file, bool loop) override;
    void set_background_music_volume(float) override {}
    void set_effects_volume(float) override {}
    unsigned play_effect(const std::string& file, bool loop, float pitch, float pan,
                         float gain) override;
    void pause_background_music() override {}
    void resume_background_music() override {}
    void pause_all_effects() override {}
    void resume_all_effects() override {}

  private:
    // `most_bytes`: the largest file of the kind the sound device would take.
    bool check(const std::string& file, std::size_t most_bytes);
    Engine& engine_;
    std::set<std::string> checked_;
    std::set<std::string> bad_;
    unsigned next_effect_ = 1;
};

// Whether the first bytes are those of an MP3 (an ID3 tag or a frame header).
bool looks_like_mp3(const std::string& head);

}  // namespace eng
