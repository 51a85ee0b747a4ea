// Must not build: see CMakeLists.txt beside it.
#include "screens/selection/level_screen.h"
