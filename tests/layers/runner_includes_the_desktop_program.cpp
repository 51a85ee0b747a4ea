// Must not build: see CMakeLists.txt beside it.
#include "desktop/program_backends.h"
