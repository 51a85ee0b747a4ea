#pragma once
// The page's picture loader: a picture that the page has decoded already, in a worker while
// the game ran (web/decoded_pictures.js), is copied out of the page; any other goes to the
// game's own decoder. Both give the same pixels, and the checks every picture passes (a
// regular file, of bounded size, within the decoded pictures' budget) are the same, so what
// the game sees, and traces, never depends on which one decoded it.

#include <functional>
#include <memory>
#include <string>

#include "engine/pictures.h"

namespace web {

class PicturesAhead final : public eng::ImageLoader {
  public:
    // What the page holds decoded: the picture's size, or false when it holds none.
    using SizeOf = std::function<bool(const std::string& name, int* width, int* height)>;
    // Copies the decoded picture `name` into `rgba` (width x height x 4 bytes); false when the
    // page no longer holds it.
    using CopyOut = std::function<bool(const std::string& name, std::uint8_t* rgba)>;

    // `root`: the folder the page puts the pack in; `decoder`: for everything else.
    PicturesAhead(std::string root, std::unique_ptr<eng::ImageLoader> decoder, SizeOf size_of,
                  CopyOut copy_out);

    std::shared_ptr<const eng::Image> load(const std::string& path,
                                           std::size_t most_decoded_bytes) override;

    // The picture at `path` as the page decoded it, when the page holds it and it passes the
    // checks; else null, and nothing said.
    std::shared_ptr<const eng::Image> decoded_ahead(const std::string& path,
                                                    std::size_t most_decoded_bytes);

  private:
    std::string root_;
    std::unique_ptr<eng::ImageLoader> decoder_;
    SizeOf size_of_;
    CopyOut copy_out_;
};

}  // namespace web
