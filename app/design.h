#pragma once
// The space every screen is laid out in: design units, origin at the bottom left, stretched
// to the whole frame with no borders (exact fit). The game gives it to the engine at launch;
// every position, size and distance of the screens is in it. Its size (1024 × 768) is
// assets/layout.json's, which the pictures are drawn for too.

#include "engine/math.h"
#include "layout/layout.h"

constexpr eng::Size kDesignSize = layout::kDesignSize;

// The window's size over the design size, axis by axis: what window-relative positions and
// scales are multiplied by. Under the exact-fit design resolution both are 1.
eng::Vec2 window_factors();
