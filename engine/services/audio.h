#pragma once
// The audio engine: one looping background music and fire-and-forget effects.

#include <string>

namespace eng {

class Audio {
  public:
    virtual ~Audio() = default;
    virtual void play_background_music(const std::string& file, bool loop) = 0;
    // 0..1.
    virtual void set_background_music_volume(float volume) = 0;
    virtual void set_effects_volume(float volume) = 0;
    // Returns an effect id (0 when the sound could not be played).
    virtual unsigned play_effect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) = 0;
    virtual void pause_background_music() = 0;
    virtual void resume_background_music() = 0;
    virtual void pause_all_effects() = 0;
    virtual void resume_all_effects() = 0;
    // Decodes the effect now, ahead of its first play, which then decodes nothing; says
    // nothing when it cannot, for the first play says why. False when it is not decoded.
    virtual bool decode_effect_ahead(const std::string&) { return false; }
};

// Plays nothing; used headless and in tests.
class SilentAudio final : public Audio {
  public:
    void play_background_music(const std::string&, bool) override {}
    void set_background_music_volume(float) override {}
    void set_effects_volume(float) override {}
    unsigned play_effect(const std::string&, bool, float, float, float) override { return 1; }
    void pause_background_music() override {}
    void resume_background_music() override {}
    void pause_all_effects() override {}
    void resume_all_effects() override {}
};

}  // namespace eng
