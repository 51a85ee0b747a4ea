// Must not build: see CMakeLists.txt beside it.
#include "web/page_options.h"
