/*
 * Tries the page's decoded copy first and falls back to decoding the file: each refusal in
 * decoded_ahead is a null, which load takes as its cue to call the decoder.
 */
#include "web/pictures_ahead.h"

#include <utility>

#include "engine/asset_file.h"

namespace web {

// The added slash makes the prefix test stop at a folder's end: root "/pack" matches
// "/pack/a.png", not "/package/a.png".
PicturesAhead::PicturesAhead(std::string root, std::unique_ptr<eng::ImageLoader> decoder,
                             SizeOf size_of, CopyOut copy_out)
    : root_(std::move(root) + "/"),
      decoder_(std::move(decoder)),
      size_of_(std::move(size_of)),
      copy_out_(std::move(copy_out)) {}

std::shared_ptr<const eng::Image> PicturesAhead::load(const std::string& path,
                                                      std::size_t most_decoded_bytes) {
    if (auto image = decoded_ahead(path, most_decoded_bytes)) return image;
    // The game's decoder says what is wrong, when something is.
    return decoder_->load(path, most_decoded_bytes);
}

std::shared_ptr<const eng::Image> PicturesAhead::decoded_ahead(const std::string& path,
                                                               std::size_t most_decoded_bytes) {
    if (path.compare(0, root_.size(), root_) != 0) return nullptr;
    const std::string name = path.substr(root_.size());
    int width = 0, height = 0;
    if (!size_of_(name, &width, &height) || width <= 0 || height <= 0) return nullptr;
    // Four bytes a pixel: 1024 x 512 needs 2097152, and a budget of exactly that passes.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    if (bytes > most_decoded_bytes) return nullptr;
    // The reason is dropped here.
    if (std::string why; !eng::check_asset_file(path, eng::kMostPictureFileBytes, &why))
        return nullptr;
    auto image = std::make_shared<eng::Image>();
    image->width = width;
    image->height = height;
    image->rgba.resize(bytes);
    // Sized beforehand, because the copy writes through a bare pointer; on failure the unfinished
    // image is discarded.
    if (!copy_out_(name, image->rgba.data())) return nullptr;
    return image;
}

}  // namespace web
