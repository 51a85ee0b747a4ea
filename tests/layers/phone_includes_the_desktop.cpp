// Must not build: see CMakeLists.txt beside it.
#include "desktop/window.h"
