// Must not build: see CMakeLists.txt beside it.
#include "desktop/runner.h"
