/*
 * Resolves picture names through the current engine's cache and keeps a sprite's name, image and
 * content size in step.
 */
#include "engine/sprite.h"

#include "engine/engine.h"

namespace eng {

std::shared_ptr<const Image> load_picture(const std::string& name) {
    Engine* e = Engine::current();
    // With no current engine the result is null, just as for a failed load.
    return e ? e->pictures().get(name) : nullptr;
}

std::unique_ptr<Sprite> Sprite::create(const std::string& picture) {
    return std::make_unique<Sprite>(picture);
}

Sprite::Sprite(const std::string& picture) {
    set_anchor_point({0.5, 0.5});
    set_picture(picture);
}

void Sprite::set_picture(const std::string& picture) {
    picture_name_ = picture;
    image_ = load_picture(picture);
    // Must follow the load, since the size is read from image_; a null image resets it to 0 × 0.
    set_content_size(picture_size(image_));
}

Size picture_size(const std::shared_ptr<const Image>& image) {
    if (!image) return {0, 0};
    return {static_cast<double>(image->width), static_cast<double>(image->height)};
}

}  // namespace eng
