// Must not build: see CMakeLists.txt beside it.
#include "screens/wash/wash_tables.h"
