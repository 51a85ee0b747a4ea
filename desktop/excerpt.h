#pragma once
// The runner quotes what it was given as the engine quotes what it finds: one form for both.

#include "engine/excerpt.h"

namespace desktop {

using eng::kExcerptBytes;
using eng::quoted_excerpt;

}  // namespace desktop
