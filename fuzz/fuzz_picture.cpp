// Picture loading from arbitrary bytes, through the same path the game takes: a file handed
// to the SDL loader. A picture that cannot be decoded gives null, never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/pictures.h"
#include "engine/sdl/image_loader.h"
#include "fuzz/fuzz_support.h"

namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffff;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// The same bytes with every whole chunk's checksum made right. libpng refuses a critical
// chunk whose checksum is wrong, and the fuzzer cannot see into it to learn the sum, so
// without this nearly every mutation would stop at the first chunk. False when the bytes are
// not a PNG's or no checksum needed mending.
bool mend_checksums(std::string* png) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (png->compare(0, 8, kSignature, 8) != 0) return false;
    auto* bytes = reinterpret_cast<std::uint8_t*>(png->data());
    bool mended = false;
    for (std::size_t at = 8; at + 12 <= png->size();) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | std::size_t{bytes[at + 3]};
        if (length > png->size() - at - 12) break;
        std::uint8_t* sum = bytes + at + 8 + length;
        const std::uint32_t want = crc32(bytes + at + 4, length + 4);
        const std::uint8_t right[4] = {std::uint8_t(want >> 24), std::uint8_t(want >> 16),
                                       std::uint8_t(want >> 8), std::uint8_t(want)};
        for (int i = 0; i < 4; ++i) {
            mended = mended || sum[i] != right[i];
            sum[i] = right[i];
        }
        at += 12 + length;
    }
    return mended;
}

void load(eng::ImageLoader& loader, const std::string& path) {
    const std::shared_ptr<const eng::Image> image = loader.load(path, eng::kPictureBudgetBytes);
    if (!image) return;
    FUZZ_REQUIRE(image->width > 0 && image->height > 0);
    FUZZ_REQUIRE(image->rgba.size() == static_cast<std::size_t>(image->width) * image->height * 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_platform_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<eng::ImageLoader> loader = eng::make_sdl_image_loader();
    // Named like the game's own pictures.
    static const std::string path = fuzz::scratch_dir() + "/picture.png";
    // As they come, which is how a damaged file reaches the game.
    if (fuzz::write_file(path, data, size)) load(*loader, path);
    // And mended, which gets past the checksums into the decoder proper.
    std::string mended(reinterpret_cast<const char*>(data), size);
    if (mend_checksums(&mended) &&
        fuzz::write_file(path, reinterpret_cast<const std::uint8_t*>(mended.data()), mended.size()))
        load(*loader, path);
    return 0;
}
