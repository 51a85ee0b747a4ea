// Must not build: see CMakeLists.txt beside it.
#include "soak/monkey.h"
