/*
 * Turns asset names into sound: music is checked on disk and then streamed by SDL_mixer, while an
 * effect is read whole, decoded once and kept until the object dies. Both paths ask the engine's
 * pictures for the file's path and share one set of failed names, so a name that failed in either
 * is not tried again by the other. make_sdl_audio brings up SDL's audio first and SDL_mixer
 * second, and SdlAudio's destructor takes them down in reverse.
 */
#include "engine/sdl/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "engine/asset_file.h"
#include "engine/engine.h"
#include "engine/excerpt.h"
#include "engine/log.h"
#include "engine/pictures.h"
#include "engine/services/headless_audio.h"

namespace eng {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
// Mix_OpenAudio counts its buffer in sample frames: 2048 of them at 44100 Hz last about 46 ms,
// which bounds how promptly a new sound can be heard.
constexpr int kChunkBytes = 2048;
// Enough for every effect the game overlaps (taps, sparkles, the wash tools' loops).
constexpr int kMixerChannels = 16;

// Clamps first, so no product of volumes leaves the mixer's range of 0 to 128, then rounds to the
// nearest step: 0.7 gives 89.6 + 0.5, cut to 90.
int mixer_volume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

class SdlAudio final : public Audio {
  public:
    explicit SdlAudio(Engine& engine) : engine_(engine) {}
    ~SdlAudio() override;

    void play_background_music(const std::string& file, bool loop) override;
    void set_background_music_volume(float volume) override;
    void set_effects_volume(float volume) override;
    unsigned play_effect(const std::string& file, bool loop, float pitch, float pan,
                         float gain) override;
    void pause_background_music() override { Mix_PauseMusic(); }
    void resume_background_music() override { Mix_ResumeMusic(); }
    void pause_all_effects() override { Mix_Pause(-1); }
    void resume_all_effects() override { Mix_Resume(-1); }

  private:
    void stop_music();
    bool decode_effect_ahead(const std::string& file) override;
    Mix_Chunk* effect(const std::string& file);
    // Null, with `why`, when the effect cannot be had.
    Mix_Chunk* decode_effect(const std::string& path, std::string* why);
    void report_unreadable(const std::string& file, const std::string& path,
                           const std::string& why);

    // Held by reference, so the engine must outlive this object.
    Engine& engine_;
    Mix_Music* music_ = nullptr;
    // Owns the decoded chunks. None is dropped before the destructor, so a pointer from effect()
    // stays good while a channel plays it.
    std::map<std::string, Mix_Chunk*> effects_;
    // Names already reported, whether asked for as music or as an effect.
    std::set<std::string> unreadable_;
    // Kept because play_effect sets a channel's volume afresh each time and needs this as a
    // factor.
    float effects_volume_ = 1.0f;
    // Starts at 1 because play_effect returns 0 when nothing was started.
    unsigned next_effect_ = 1;
};

// Playback halts before any sound is freed, since the mixer reads that memory from its own thread.
// The chunks go while the mixer is still open.
SdlAudio::~SdlAudio() {
    stop_music();
    Mix_HaltChannel(-1);
    for (auto& entry : effects_) Mix_FreeChunk(entry.second);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::report_unreadable(const std::string& file, const std::string& path,
                                 const std::string& why) {
    // The insert fails for a name already in the set, which keeps the log and the engine to one
    // report a name.
    if (!unreadable_.insert(file).second) return;
    platform_log("audio", "cannot play %s: %s", quoted_excerpt(path).c_str(), why.c_str());
    engine_.report_missing_asset(file);
}

// Harmless with no music loaded, so callers need not check. The null left behind keeps the music
// from being freed twice.
void SdlAudio::stop_music() {
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
}

void SdlAudio::play_background_music(const std::string& file, bool loop) {
    // Comes before any check, so asking for music that cannot be had still ends the old track.
    stop_music();
    if (unreadable_.count(file)) return;
    const std::string path = engine_.pictures().path_of(file);
    // SDL_mixer opens the music by its name and reads it as it plays; it must not be handed a
    // fifo or a device, which it would wait on or read for ever.
    if (std::string why; !check_asset_file(path, kMostMusicFileBytes, &why)) {
        report_unreadable(file, path, why);
        return;
    }
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) {
        report_unreadable(file, path, Mix_GetError());
        return;
    }
    // Music takes a number of plays, so 1 is once; effects in play_effect take a number of
    // repeats, where once is 0. For both, -1 is endless.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        // Reported before stop_music, whose own mixer calls could replace the error text.
        report_unreadable(file, path, Mix_GetError());
        stop_music();
    }
}

void SdlAudio::set_background_music_volume(float volume) {
    Mix_VolumeMusic(mixer_volume(volume));
}

void SdlAudio::set_effects_volume(float volume) {
    // Stored as given; mixer_volume clamps only after the gain is multiplied in.
    effects_volume_ = volume;
    Mix_Volume(-1, mixer_volume(volume));
}

Mix_Chunk* SdlAudio::decode_effect(const std::string& path, std::string* why) {
    // An effect is decoded whole, so it is read whole first, from a file that cannot hold it.
    std::string bytes;
    if (!read_asset_file(path, kMostEffectFileBytes, &bytes, why)) return nullptr;
    // Reads straight from `bytes` without a copy, so the decoding must finish before this function
    // returns.
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 has SDL_mixer close the source, also when decoding fails. The chunk has its own
    // samples and does not need `bytes` afterwards.
    Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
    if (!chunk) *why = Mix_GetError();
    return chunk;
}

// Tries the cache, then the failed names, and only then the disk, so a broken file costs one
// attempt however often it is played.
Mix_Chunk* SdlAudio::effect(const std::string& file) {
    if (auto it = effects_.find(file); it != effects_.end()) return it->second;
    if (unreadable_.count(file)) return nullptr;
    const std::string path = engine_.pictures().path_of(file);
    std::string why;
    Mix_Chunk* chunk = decode_effect(path, &why);
    if (!chunk) {
        report_unreadable(file, path, why);
        return nullptr;
    }
    effects_.emplace(file, chunk);
    return chunk;
}

// Fills the same cache as effect(), but a failure is neither logged nor remembered: the first real
// play tries again and does the reporting.
bool SdlAudio::decode_effect_ahead(const std::string& file) {
    if (effects_.count(file)) return true;
    if (unreadable_.count(file)) return false;
    std::string why;
    Mix_Chunk* chunk = decode_effect(engine_.pictures().path_of(file), &why);
    if (chunk) effects_.emplace(file, chunk);
    return chunk != nullptr;
}

// Pitch is not applied: SDL_mixer has no resampling per channel, and the game always asks
// for 1.0.
unsigned SdlAudio::play_effect(const std::string& file, bool loop, float, float pan, float gain) {
    Mix_Chunk* chunk = effect(file);
    if (!chunk) return 0;
    // The first -1 asks for whichever channel is free.
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // Every channel busy: the effect is dropped, as a phone's sound pool would.
    if (channel < 0) return 0;
    // Set on every play, because a channel keeps the volume of the effect before it. An effects
    // volume of 0.5 with a gain of 0.5 gives 0.25, or 32 of 128.
    Mix_Volume(channel, mixer_volume(effects_volume_ * gain));
    // Maps pan from -1..1 to the right side's share, 0..1; the left gets the rest. Pan 0 gives
    // both sides 128 of 255, and pan -1 gives 255 left and 0 right.
    const float right = std::clamp((pan + 1.0f) / 2.0f, 0.0f, 1.0f);
    Mix_SetPanning(channel, static_cast<Uint8>(255 * (1 - right) + 0.5f),
                   static_cast<Uint8>(255 * right + 0.5f));
    return next_effect_++;
}

}  // namespace

std::unique_ptr<Audio> make_sdl_audio(Engine& engine) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        platform_log("audio", "no sound device (%s); playing silently", SDL_GetError());
        return std::make_unique<HeadlessAudio>(engine);
    }
    // Every later failure must undo this and the subsystem above, as the branch below does; after
    // success that falls to SdlAudio's destructor.
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkBytes) != 0) {
        platform_log("audio", "no sound device (%s); playing silently", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<HeadlessAudio>(engine);
    }
    // Has to follow the opening of the device; SDL_mixer starts with only eight channels.
    Mix_AllocateChannels(kMixerChannels);
    return std::make_unique<SdlAudio>(engine);
}

}  // namespace eng
