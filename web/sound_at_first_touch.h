#pragma once
// Sound whose device opens at the player's first touch or key: a browser keeps a page silent
// until then, and making the page's sound device (its audio context) costs the game's start a
// long task for nothing anyone hears. Until the page lets it open, what the game asks of the
// sound is kept as a device that is not yet heard would hold it (its music standing at the
// start, its effects waiting in their channels) and given to the device, in the order asked,
// when it opens: from the first touch on it sounds as a device opened at the start would.
// Meanwhile a missing sound is reported at the frame it is asked for, as the device reports
// it. What the game asked for is traced above this, at the moment it asked.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/audio.h"

namespace web {

class SoundAtFirstTouch final : public eng::Audio {
  public:
    // `open_device` makes the sound device; `checker` reports missing sounds until then.
    SoundAtFirstTouch(std::function<std::unique_ptr<eng::Audio>()> open_device,
                      std::unique_ptr<eng::Audio> checker);

    bool is_open() const { return device_ != nullptr; }
    // Opens the device and gives it what the game asked so far.
    void open();

    void play_background_music(const std::string& file, bool loop) override;
    void set_background_music_volume(float volume) override;
    void set_effects_volume(float volume) override;
    unsigned play_effect(const std::string& file, bool loop, float pitch, float pan,
                         float gain) override;
    void pause_background_music() override;
    void resume_background_music() override;
    void pause_all_effects() override;
    void resume_all_effects() override;
    // Nothing can be decoded before the device knows its format.
    bool decode_effect_ahead(const std::string& file) override;

  private:
    struct Music {
        std::string file;
        bool loop = false;
    };
    // A call about effects made after the first effect kept, for the effects' channels.
    struct EffectCall {
        enum class Kind { Play, Pause, Resume, Volume } kind = Kind::Play;
        std::string file;
        bool loop = false;
        float pitch = 1, pan = 0, gain = 1, volume = 1;
    };
    // Drops the calls of these kinds made since the last play kept: a later one sets the
    // same state of every channel.
    void drop_since_last_play(EffectCall::Kind a, EffectCall::Kind b);
    void keep(EffectCall call);

    std::function<std::unique_ptr<eng::Audio>()> open_device_;
    std::unique_ptr<eng::Audio> checker_;
    std::unique_ptr<eng::Audio> device_;
    // The music and what was asked of it since it was asked for: a new music starts unpaused
    // and a pause or resume sets the same state whatever came before.
    std::optional<Music> music_;
    std::optional<bool> music_paused_;
    std::optional<float> music_volume_;
    // The effects' volume before any effect was kept, and the calls since.
    std::optional<float> effects_volume_;
    std::vector<EffectCall> effect_calls_;
    int plays_kept_ = 0;
};

}  // namespace web
