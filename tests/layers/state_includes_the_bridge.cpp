// Must not build: see CMakeLists.txt beside it.
#include "bridge/call_cpp_method.h"
