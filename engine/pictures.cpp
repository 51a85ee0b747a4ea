#include "engine/pictures.h"

namespace eng {

Pictures::Pictures() = default;
Pictures::~Pictures() = default;

void Pictures::set_loader(std::unique_ptr<ImageLoader> loader) {
    loader_ = std::move(loader);
}

std::string Pictures::path_of(const std::string& name) const {
    if (root_.empty()) return name;
    return root_ + "/" + name;
}

std::shared_ptr<const Image> Pictures::get(const std::string& name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    if (missing_.count(name)) return nullptr;
    std::shared_ptr<const Image> image;
    if (loader_ && !name.empty()) image = loader_->load(path_of(name));
    if (!image) {
        missing_.insert(name);
        if (report_missing_) report_missing_(name);
        return nullptr;
    }
    cache_.emplace(name, image);
    return image;
}

void Pictures::release_unused() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.use_count() == 1) {
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
