// Must not build: see CMakeLists.txt beside it.
#include "state/game_state.h"
