#pragma once
// Pictures by name: decoded once through a loader, shared by every sprite that shows them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace eng {

// Decoded pixels, 8-bit RGBA, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class ImageLoader {
  public:
    virtual ~ImageLoader() = default;
    // Null when the file is missing or is not a readable picture.
    virtual std::shared_ptr<const Image> load(const std::string& path) = 0;
};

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
    // Null for a picture that is missing or unreadable; reported once per name.
    std::shared_ptr<const Image> get(const std::string& name);
    // The full path of an asset file.
    std::string path_of(const std::string& name) const;
    // Forget decoded pictures that nothing holds any more.
    void release_unused();

  private:
    std::unique_ptr<ImageLoader> loader_;
    std::string root_;
    std::function<void(const std::string&)> report_missing_;
    std::map<std::string, std::shared_ptr<const Image>> cache_;
    std::set<std::string> missing_;
};

}  // namespace eng
