// Must not build: see CMakeLists.txt beside it.
#include "engine/sqlite/sqlite_store.h"
