/*
 * Keeps only the latest request for music still being fetched, until start_what_has_come passes it
 * to the backend.
 */
#include "web/arriving_music.h"

namespace web {

void ArrivingMusic::play_background_music(const std::string& file, bool loop) {
    if (on_its_way_(file)) {
        waiting_ = Waiting{file, loop};
        return;
    }
    // Otherwise music asked for earlier would replace this one once its file came.
    waiting_.reset();
    sound_->play_background_music(file, loop);
}

void ArrivingMusic::pause_background_music() {
    paused_ = true;
    sound_->pause_background_music();
}

void ArrivingMusic::resume_background_music() {
    paused_ = false;
    sound_->resume_background_music();
}

void ArrivingMusic::start_what_has_come() {
    if (!waiting_ || on_its_way_(waiting_->file)) return;
    const Waiting music = *waiting_;
    waiting_.reset();
    sound_->play_background_music(music.file, music.loop);
    // The game's pause reached the backend before this music started, so it is repeated.
    if (paused_) sound_->pause_background_music();
}

}  // namespace web
