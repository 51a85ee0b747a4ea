// Must not build: see CMakeLists.txt beside it.
#include "app/game_state.h"
