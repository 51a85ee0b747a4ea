#pragma once
// Sound through SDL_mixer: one looping background music, effects on mixer channels, both
// volumes, pause and resume. A sound that is missing or does not decode is reported once and
// stays silent; without a sound device the game plays on in silence.

#include <memory>

#include "engine/services/audio.h"

namespace eng {

class Engine;

// Opens the sound device. Without one (none present, SDL_AUDIODRIVER=none, ...) it says so on
// the platform log and returns the headless audio, which still reports missing sounds.
std::unique_ptr<Audio> make_sdl_audio(Engine& engine);

}  // namespace eng
