#pragma once
// How many pixels the canvas's drawing buffer holds. The pictures are drawn for the design
// size, so on a screen of more pixels than that (a tablet at two device pixels to a CSS pixel)
// drawing at the screen's own pixels would only spread the same pictures over four times the
// pixels, at four times the cost of every frame and transition target; the browser stretches
// the buffer over the canvas's box instead.

#include "engine/math.h"

namespace web {

// The drawing buffer's size for a canvas box of `box` CSS pixels on a screen of `pixel_ratio`
// device pixels to a CSS pixel, for pictures that show `pack_pixels` across the whole frame:
// on each axis the pictures' pixels, but never fewer than the box's CSS pixels (what the page
// drew before at a ratio of 1, kept) nor more than the screen's own pixels (which show no
// more). At least one pixel.
eng::Size drawing_buffer_size(eng::Size box, double pixel_ratio, eng::Size pack_pixels);

}  // namespace web
