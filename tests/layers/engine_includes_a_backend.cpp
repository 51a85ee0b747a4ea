// Must not build: see CMakeLists.txt beside it.
#include "engine/sdl/renderer.h"
