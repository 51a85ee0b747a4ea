// Must not build: see CMakeLists.txt beside it.
#include "screens/wash/dress_up.h"
