/*
 * Hands out pictures whose pixels are already decoded, reached through two callbacks, and passes
 * the rest to an ordinary decoder. Loading whole and loading in parts share one path, copy_part,
 * which keeps each unfinished image and its count of copied bytes in a map keyed by path. A full
 * load of a half-copied picture therefore continues from that count instead of starting again.
 */
#include "web/pictures_ahead.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/asset_file.h"

namespace web {

// The slash makes the prefix test in copy_part match whole folder names: with root "/pack",
// "/pack/a.png" gives the name "a.png", while "/packs/a.png" is not under it. The root is expected
// without a trailing slash.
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
    bool partly = false;
    // With no limit on the bytes, one call copies all that remains, so `partly` never comes back
    // true here.
    return copy_part(path, most_decoded_bytes, std::numeric_limits<std::size_t>::max(), &partly);
}

std::shared_ptr<eng::Image> PicturesAhead::start_copy(const std::string& path,
                                                      const std::string& name,
                                                      std::size_t most_decoded_bytes) {
    int width = 0, height = 0;
    if (!size_of_(name, &width, &height) || width <= 0 || height <= 0) return nullptr;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    // The budget is tested before the buffer is allocated: 100 x 50 pixels need 20000 bytes, and a
    // smaller budget gives null.
    if (bytes > most_decoded_bytes) return nullptr;
    if (std::string why; !eng::check_asset_file(path, eng::kMostPictureFileBytes, &why))
        return nullptr;
    auto image = std::make_shared<eng::Image>();
    image->width = width;
    image->height = height;
    image->rgba.resize(bytes);
    return image;
}

std::shared_ptr<const eng::Image> PicturesAhead::copy_part(const std::string& path,
                                                           std::size_t most_decoded_bytes,
                                                           std::size_t most_bytes, bool* partly) {
    *partly = false;
    if (path.compare(0, root_.size(), root_) != 0) return nullptr;
    const std::string name = path.substr(root_.size());
    auto it = partly_copied_.find(path);
    if (it == partly_copied_.end()) {
        std::shared_ptr<eng::Image> image = start_copy(path, name, most_decoded_bytes);
        if (!image) return nullptr;
        it = partly_copied_.emplace(path, PartlyCopied{std::move(image), 0}).first;
    }
    PartlyCopied& part = it->second;
    const std::size_t total = part.image->rgba.size();
    const std::size_t row = std::size_t(part.image->width) * 4;
    // The limit is rounded down to whole rows, raised to one row at least and cut to what is left.
    // With rows of 400 bytes, a limit of 1000 copies 800 and a limit of 300 copies 400. The total
    // is a multiple of the row, so `copied` stays on a row boundary.
    const std::size_t bytes = std::min(total - part.copied, std::max(row, most_bytes / row * row));
    if (!copy_out_(name, part.image->rgba.data() + part.copied, part.copied, bytes)) {
        partly_copied_.erase(it);
        return nullptr;
    }
    part.copied += bytes;
    if (part.copied < total) {
        *partly = true;
        return nullptr;
    }
    // The image is moved out first because erasing the entry destroys `part`.
    std::shared_ptr<const eng::Image> whole = std::move(part.image);
    partly_copied_.erase(it);
    return whole;
}

void PicturesAhead::keep_partly_copied(const std::set<std::string>& wanted) {
    // erase returns the iterator after the removed entry, so the loop stays valid while it
    // deletes.
    for (auto it = partly_copied_.begin(); it != partly_copied_.end();)
        it = wanted.count(it->first) ? std::next(it) : partly_copied_.erase(it);
}

}  // namespace web
