/*
 * Forwards sound calls to a device once there is one, and before that records them in two ways.
 * Music is plain state, where the latest request replaces earlier ones; effects are an ordered
 * list, because a pause or volume change acts on the effects started before it. open() replays
 * both into the new device and clears them. After that the recording code is not reached, since
 * the methods test device_ first.
 */
#include "web/sound_at_first_touch.h"

#include <algorithm>
#include <utility>

namespace web {

namespace {

// A script plays a whole game without a touch; a device not yet heard holds only the first
// few of its effects (every channel stays taken), so the rest need not be kept either.
constexpr int kMostPlaysKept = 64;

}  // namespace

SoundAtFirstTouch::SoundAtFirstTouch(std::function<std::unique_ptr<eng::Audio>()> open_device,
                                     std::unique_ptr<eng::Audio> checker)
    : open_device_(std::move(open_device)), checker_(std::move(checker)) {}

// Calling this again once a device is held does nothing, so the recorded calls are replayed only
// once. The checker is released here because the methods use it only while device_ is null.
void SoundAtFirstTouch::open() {
    if (device_) return;
    device_ = open_device_();
    checker_.reset();
    // The volume is set ahead of the music so that the music does not start at another loudness.
    // The pause has to follow the play call, since there is no music to pause before it.
    if (music_volume_) device_->set_background_music_volume(*music_volume_);
    if (music_) device_->play_background_music(music_->file, music_->loop);
    if (music_paused_.value_or(false)) device_->pause_background_music();
    // This is the volume asked for before the first kept effect, so it goes ahead of the list;
    // later changes are entries in the list and keep their place among the plays.
    if (effects_volume_) device_->set_effects_volume(*effects_volume_);
    for (const EffectCall& call : effect_calls_) {
        switch (call.kind) {
            case EffectCall::Kind::Play:
                device_->play_effect(call.file, call.loop, call.pitch, call.pan, call.gain);
                break;
            case EffectCall::Kind::Pause:
                device_->pause_all_effects();
                break;
            case EffectCall::Kind::Resume:
                device_->resume_all_effects();
                break;
            case EffectCall::Kind::Volume:
                device_->set_effects_volume(call.volume);
                break;
        }
    }
    music_.reset();
    music_paused_.reset();
    music_volume_.reset();
    effects_volume_.reset();
    effect_calls_.clear();
}

void SoundAtFirstTouch::play_background_music(const std::string& file, bool loop) {
    if (device_) return device_->play_background_music(file, loop);
    // The checker hears of the music at once, while the file is only remembered for open(). A
    // second call before then replaces the first, and clearing the pause keeps an earlier pause
    // from silencing the new music.
    checker_->play_background_music(file, loop);
    music_ = Music{file, loop};
    music_paused_.reset();
}

void SoundAtFirstTouch::set_background_music_volume(float volume) {
    if (device_) return device_->set_background_music_volume(volume);
    music_volume_ = volume;
}

void SoundAtFirstTouch::pause_background_music() {
    if (device_) return device_->pause_background_music();
    // With no music, a device has nothing to pause.
    if (music_) music_paused_ = true;
}

void SoundAtFirstTouch::resume_background_music() {
    if (device_) return device_->resume_background_music();
    if (music_) music_paused_ = false;
}

void SoundAtFirstTouch::drop_since_last_play(EffectCall::Kind a, EffectCall::Kind b) {
    // Searching backwards and taking base() gives the position just after the last Play, or the
    // start of the list when there is none. Only entries from there on may be dropped: those
    // before it applied to the effects at an earlier point in the order.
    auto last_play =
        std::find_if(effect_calls_.rbegin(), effect_calls_.rend(), [](const EffectCall& c) {
            return c.kind == EffectCall::Kind::Play;
        }).base();
    effect_calls_.erase(
        std::remove_if(last_play, effect_calls_.end(),
                       [&](const EffectCall& c) { return c.kind == a || c.kind == b; }),
        effect_calls_.end());
}

// Play, Pause, Volume 0.5, Resume is kept as Play, Volume 0.5, Resume: the Resume displaces the
// Pause but leaves the volume alone. Each Play is thus followed by at most one Volume and one
// Pause or Resume, which bounds the list at 192 entries for 64 plays, however often the game
// pauses.
void SoundAtFirstTouch::keep(EffectCall call) {
    if (call.kind == EffectCall::Kind::Play) {
        ++plays_kept_;
    } else if (call.kind == EffectCall::Kind::Volume) {
        drop_since_last_play(EffectCall::Kind::Volume, EffectCall::Kind::Volume);
    } else {
        drop_since_last_play(EffectCall::Kind::Pause, EffectCall::Kind::Resume);
    }
    effect_calls_.push_back(std::move(call));
}

void SoundAtFirstTouch::set_effects_volume(float volume) {
    if (device_) return device_->set_effects_volume(volume);
    // With no play kept there is nothing for the change to be ordered against, so one value is
    // enough and the last one wins.
    if (plays_kept_ == 0) {
        effects_volume_ = volume;
        return;
    }
    EffectCall call;
    call.kind = EffectCall::Kind::Volume;
    call.volume = volume;
    keep(std::move(call));
}

unsigned SoundAtFirstTouch::play_effect(const std::string& file, bool loop, float pitch, float pan,
                                        float gain) {
    if (device_) return device_->play_effect(file, loop, pitch, pan, gain);
    const unsigned id = checker_->play_effect(file, loop, pitch, pan, gain);
    // An effect for which the checker gives 0 is not recorded. Past the limit the checker is still
    // asked and its id still returned, so the caller sees no difference; only the replay leaves
    // the effect out.
    if (id == 0 || plays_kept_ >= kMostPlaysKept) return id;
    EffectCall call;
    call.file = file;
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    keep(std::move(call));
    return id;
}

void SoundAtFirstTouch::pause_all_effects() {
    if (device_) return device_->pause_all_effects();
    // Pausing or resuming touches only effects that play: none before the first is kept.
    if (plays_kept_ == 0) return;
    EffectCall call;
    call.kind = EffectCall::Kind::Pause;
    keep(std::move(call));
}

void SoundAtFirstTouch::resume_all_effects() {
    if (device_) return device_->resume_all_effects();
    if (plays_kept_ == 0) return;
    EffectCall call;
    call.kind = EffectCall::Kind::Resume;
    keep(std::move(call));
}

bool SoundAtFirstTouch::decode_effect_ahead(const std::string& file) {
    return device_ ? device_->decode_effect_ahead(file) : false;
}

}  // namespace web
