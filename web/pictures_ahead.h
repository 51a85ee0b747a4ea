#pragma once
// The page's picture loader: a picture that the page has decoded already, in a worker while
// the game ran (web/decoded_pictures.js), is copied out of the page; any other goes to the
// game's own decoder. Both give the same pixels, and the checks every picture passes (a
// regular file, of bounded size, within the decoded pictures' budget) are the same, so what
// the game sees, and traces, never depends on which one decoded it.
//
// Between frames a decoded picture may be copied out a part at a time (copy_part), so that no
// refresh copies a large one whole; the game never sees a picture before it is whole: asking
// for one that is partly copied finishes it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/pictures.h"

namespace web {

class PicturesAhead final : public eng::ImageLoader {
  public:
    // What the page holds decoded: the picture's size, or false when it holds none.
    using SizeOf = std::function<bool(const std::string& name, int* width, int* height)>;
    // Copies `bytes` bytes of the decoded picture `name` from byte `from` of its pixels
    // (width x height x 4 bytes, rows top to bottom) to `to`; false when the page no longer
    // holds it. The page lets go of the picture once its last byte is copied.
    using CopyOut = std::function<bool(const std::string& name, std::uint8_t* to, std::size_t from,
                                       std::size_t bytes)>;

    // `root`: the folder the page puts the pack in; `decoder`: for everything else.
    PicturesAhead(std::string root, std::unique_ptr<eng::ImageLoader> decoder, SizeOf size_of,
                  CopyOut copy_out);

    std::shared_ptr<const eng::Image> load(const std::string& path,
                                           std::size_t most_decoded_bytes) override;

    // The picture at `path` as the page decoded it, when the page holds it and it passes the
    // checks; else null, and nothing said.
    std::shared_ptr<const eng::Image> decoded_ahead(const std::string& path,
                                                    std::size_t most_decoded_bytes);
    // Copies at most `most_bytes` more of the picture at `path` as the page decoded it (whole
    // rows, one at least): the picture once it is whole, else null. `partly` says whether a
    // part of it is copied and the rest still to come; a picture the page does not hold, or
    // no longer holds, leaves nothing partly copied.
    std::shared_ptr<const eng::Image> copy_part(const std::string& path,
                                                std::size_t most_decoded_bytes,
                                                std::size_t most_bytes, bool* partly);
    // Lets go of the partly copied pictures whose paths are not in `wanted`.
    void keep_partly_copied(const std::set<std::string>& wanted);

  private:
    struct PartlyCopied {
        std::shared_ptr<eng::Image> image;
        std::size_t copied = 0;
    };
    // The picture `name` (at `path`) that the page decoded, sized and checked, its pixels not
    // yet copied; null when there is none to take.
    std::shared_ptr<eng::Image> start_copy(const std::string& path, const std::string& name,
                                           std::size_t most_decoded_bytes);

    std::string root_;
    std::unique_ptr<eng::ImageLoader> decoder_;
    SizeOf size_of_;
    CopyOut copy_out_;
    std::map<std::string, PartlyCopied> partly_copied_;
};

}  // namespace web
