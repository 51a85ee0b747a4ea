// Must not build: see CMakeLists.txt beside it.
#include "runner/runner.h"
