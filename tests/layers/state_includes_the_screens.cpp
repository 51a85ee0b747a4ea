// Must not build: see CMakeLists.txt beside it.
#include "app/screen.h"
