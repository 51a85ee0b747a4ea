#pragma once
// The runner quotes what it was given as the engine quotes what it finds: one form for both.

#include "engine/excerpt.h"

namespace runner {

using eng::kExcerptBytes;
using eng::quoted_excerpt;

}  // namespace runner
