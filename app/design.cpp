/*
 * Divides the running engine's window size by the design size, width and height separately.
 */
#include "app/design.h"

#include "engine/director.h"
#include "engine/engine.h"

eng::Vec2 window_factors() {
    const eng::Size window = eng::Engine::require().director().window_size();
    return {window.width / kDesignSize.width, window.height / kDesignSize.height};
}
