#pragma once
// A picture in the scene graph.

#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/pictures.h"

namespace eng {

class Sprite : public Node {
  public:
    // Never null: a picture that cannot be loaded is reported once and the sprite draws
    // nothing, with size 0.
    static std::unique_ptr<Sprite> create(const std::string& picture);
    explicit Sprite(const std::string& picture);

    // Shows another picture; the position stays, the size becomes the new picture's.
    void set_picture(const std::string& picture);
    // The name asked for last, whether or not it could be loaded.
    const std::string& picture_name() const { return picture_name_; }
    // Null when the picture could not be loaded.
    const std::shared_ptr<const Image>& image() const { return image_; }

    NodeType type() const override { return NodeType::Sprite; }
    std::string dump_name() const override { return picture_name_; }

  private:
    std::string picture_name_;
    std::shared_ptr<const Image> image_;
};

// The picture of `name` from the running engine's cache; null when it cannot be loaded.
std::shared_ptr<const Image> load_picture(const std::string& name);
// A picture's size in design units; 0 × 0 for a picture that could not be loaded.
Size picture_size(const std::shared_ptr<const Image>& image);

}  // namespace eng
