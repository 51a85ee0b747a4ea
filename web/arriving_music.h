#pragma once
// Background music whose file may still be on its way when the game starts it: a page fetches
// the music while the game runs its first frames, and nobody hears a page before its first
// touch anyway. The music starts when its file has come, paused if the game is paused then;
// everything else goes straight to the sound backend beneath. What the game asked for is
// traced above this, at the moment it asked.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/audio.h"

namespace web {

class ArrivingMusic final : public eng::Audio {
  public:
    // `on_its_way(file)`: whether the file is still being fetched (not here, not failed).
    ArrivingMusic(std::unique_ptr<eng::Audio> sound,
                  std::function<bool(const std::string&)> on_its_way)
        : sound_(std::move(sound)), on_its_way_(std::move(on_its_way)) {}

    void play_background_music(const std::string& file, bool loop) override;
    void set_background_music_volume(float volume) override {
        sound_->set_background_music_volume(volume);
    }
    void set_effects_volume(float volume) override { sound_->set_effects_volume(volume); }
    unsigned play_effect(const std::string& file, bool loop, float pitch, float pan,
                         float gain) override {
        return sound_->play_effect(file, loop, pitch, pan, gain);
    }
    void pause_background_music() override;
    void resume_background_music() override;
    bool decode_effect_ahead(const std::string& file) override {
        return sound_->decode_effect_ahead(file);
    }
    void pause_all_effects() override { sound_->pause_all_effects(); }
    void resume_all_effects() override { sound_->resume_all_effects(); }

    // Whether music waits whose file has come (or failed).
    bool has_come() const { return waiting_ && !on_its_way_(waiting_->file); }
    // Between frames: starts the music whose file has come (or failed: the backend then says
    // it is missing).
    void start_what_has_come();

  private:
    struct Waiting {
        std::string file;
        bool loop;
    };
    std::unique_ptr<eng::Audio> sound_;
    std::function<bool(const std::string&)> on_its_way_;
    std::optional<Waiting> waiting_;
    bool paused_ = false;
};

}  // namespace web
