// Picture loading from arbitrary bytes, through the same path the game takes: a file handed
// to the SDL loader. A picture that cannot be decoded gives null, never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/pictures.h"
#include "engine/sdl/image_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_platform_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<eng::ImageLoader> loader = eng::make_sdl_image_loader();
    // Named like the game's own pictures.
    static const std::string path = fuzz::scratch_dir() + "/picture.png";
    if (!fuzz::write_file(path, data, size)) return 0;
    const std::shared_ptr<const eng::Image> image = loader->load(path);
    if (!image) return 0;
    FUZZ_REQUIRE(image->width > 0 && image->height > 0);
    FUZZ_REQUIRE(image->rgba.size() == static_cast<std::size_t>(image->width) * image->height * 4);
    return 0;
}
