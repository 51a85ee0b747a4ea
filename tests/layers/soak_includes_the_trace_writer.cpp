// Must not build: see CMakeLists.txt beside it.
#include "runner/trace_writer.h"
