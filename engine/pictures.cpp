/*
 * Keeps decoded pictures by name and hands out shared pointers to them, so that holders share one
 * decode. A request is answered from the cache, then from the set of names that failed, and only
 * then by the loader. Pictures decoded elsewhere enter the same cache through adopt. New ones are
 * measured against what is in use, and unused ones are dropped once the total passes the budget.
 */
#include "engine/pictures.h"

#include "engine/excerpt.h"
#include "engine/log.h"

namespace eng {

std::size_t decoded_bytes(const Image& image) {
    return image.rgba.size();
}

Pictures::Pictures() = default;
Pictures::~Pictures() = default;

void Pictures::set_loader(std::unique_ptr<ImageLoader> loader) {
    loader_ = std::move(loader);
}

std::string Pictures::path_of(const std::string& name) const {
    if (root_.empty()) return name;
    return root_ + "/" + name;
}

std::size_t Pictures::held_bytes() const {
    std::size_t bytes = 0;
    for (const auto& entry : cache_) bytes += decoded_bytes(*entry.second);
    return bytes;
}

// With a 512 MB budget and 300 MB kept, 200 MB of it in use, the answer is 312 MB. It is 0 once
// use reaches the budget, where the unsigned subtraction could wrap.
std::size_t Pictures::room() const {
    // Pictures that nothing shows any more can make room, so only those in use count here.
    std::size_t in_use = 0;
    for (const auto& entry : cache_)
        if (entry.second.use_count() > 1) in_use += decoded_bytes(*entry.second);
    return in_use < budget_ ? budget_ - in_use : 0;
}

std::shared_ptr<const Image> Pictures::held(const std::string& name) const {
    auto it = cache_.find(name);
    return it != cache_.end() ? it->second : nullptr;
}

bool Pictures::adopt(const std::string& name, std::shared_ptr<const Image> image) {
    if (!image || name.empty() || cache_.count(name) || missing_.count(name)) return false;
    if (decoded_bytes(*image) > room()) return false;
    cache_.emplace(name, std::move(image));
    if (held_bytes() > budget_) release_unused();
    return true;
}

std::shared_ptr<const Image> Pictures::get(const std::string& name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    if (missing_.count(name)) return nullptr;
    const std::size_t room = this->room();
    std::shared_ptr<const Image> image;
    if (loader_ && !name.empty()) image = loader_->load(path_of(name), room);
    if (image && decoded_bytes(*image) > room) {
        platform_log("assets", "%s is %dx%d: decoded pictures would take more than %zu MB",
                     quoted_excerpt(path_of(name)).c_str(), image->width, image->height,
                     budget_ >> 20);
        image.reset();
    }
    if (!image) {
        // Recorded before the reporter runs, so a reporter that asks for the same name gets null
        // instead of another load.
        missing_.insert(name);
        if (report_missing_) report_missing_(name);
        return nullptr;
    }
    cache_.emplace(name, image);
    // The local `image` is a second owner, so the new picture survives this release.
    if (held_bytes() > budget_) release_unused();
    return image;
}

void Pictures::release_unused() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A count of one means the cache is the sole owner.
        if (it->second.use_count() == 1) {
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
