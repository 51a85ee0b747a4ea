#pragma once
// Pictures by name: decoded once through a loader, shared by every sprite that shows them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// Room for pixels that is not cleared first: pixels are written whole as soon as there is room
// for them, and clearing a screen-sized picture beforehand costs a slow tablet a frame.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using Pixels = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;

// Decoded pixels, 8-bit RGBA, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    Pixels rgba;
};

// The bytes a picture takes decoded.
std::size_t decoded_bytes(const Image& image);

class ImageLoader {
  public:
    virtual ~ImageLoader() = default;
    // Null when the file is missing, is not a readable picture, or would take more than
    // `most_decoded_bytes` decoded (width x height x 4); a loader finds that out before it
    // decodes.
    virtual std::shared_ptr<const Image> load(const std::string& path,
                                              std::size_t most_decoded_bytes) = 0;
};

// The decoded pictures held at once, at most: room for the whole asset pack decoded (about
// 190 MB) and, beside it, one picture of the largest size the loader takes (8192 x 8192, 256
// MB). A picture that would go past it is refused like a missing one, so a pack of huge
// pictures cannot take the device's memory.
constexpr std::size_t kPictureBudgetBytes = std::size_t{512} << 20;

class Pictures {
  public:
    Pictures();
    ~Pictures();
    void set_loader(std::unique_ptr<ImageLoader> loader);
    void set_root(std::string dir) { root_ = std::move(dir); }
    const std::string& root() const { return root_; }
    // Told of every picture that cannot be loaded, once per name.
    void set_missing_reporter(std::function<void(const std::string&)> report) {
        report_missing_ = std::move(report);
    }
    // Null for a picture that is missing, unreadable or past the budget; reported once per
    // name.
    std::shared_ptr<const Image> get(const std::string& name);
    // The picture `name` when it is decoded and kept already, else null; never loads.
    std::shared_ptr<const Image> held(const std::string& name) const;
    // Keeps `image`, decoded elsewhere ahead of need, as the picture `name`, so that asking
    // for it later decodes nothing. False, with nothing kept and nothing reported, when
    // `name` is kept or known missing already, or the picture would go past the budget.
    bool adopt(const std::string& name, std::shared_ptr<const Image> image);
    // The most decoded pictures may take together (kPictureBudgetBytes unless told).
    void set_budget(std::size_t bytes) { budget_ = bytes; }
    // What the decoded pictures kept now take, those nothing else holds included.
    std::size_t held_bytes() const;
    // The full path of an asset file.
    std::string path_of(const std::string& name) const;
    // Forget decoded pictures that nothing holds any more.
    void release_unused();

  private:
    // What decoding one more picture may take now.
    std::size_t room() const;

    std::unique_ptr<ImageLoader> loader_;
    std::string root_;
    std::function<void(const std::string&)> report_missing_;
    std::map<std::string, std::shared_ptr<const Image>> cache_;
    std::set<std::string> missing_;
    std::size_t budget_ = kPictureBudgetBytes;
};

}  // namespace eng
