#include "engine/sdl/image_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/log.h"

namespace eng {

namespace {

// The game's largest pictures are 1024 a side, and many phones take no bigger texture than
// this. Decoding asks for width x height x 4 bytes first, which a damaged header of a
// hundred-byte file can make gigabytes.
constexpr std::uint32_t kMaxPictureSide = 8192;

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

// Why the PNG at path must not reach SDL_image; empty when nothing is wrong, and for a file
// that is no PNG at all, which the decoder refuses itself. SDL_image's reader takes a short
// read for a whole one, so a file that ends inside a chunk, or before its end chunk, has
// libpng read the same stale bytes for ever and the game freezes.
std::string png_problem(const std::string& path) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::string cut_short = "the PNG file is cut short";
    std::ifstream in(path, std::ios::binary);
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8) || std::memcmp(head, kSignature, 8) != 0)
        return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Each chunk: length, type, the data, a checksum.
    for (std::streamoff at = 8; at + 12 <= size;) {
        in.seekg(at);
        if (!in.read(reinterpret_cast<char*>(head), 8)) return cut_short;
        const std::uint32_t length = big_endian(head);
        if (std::memcmp(head + 4, "IHDR", 4) == 0 && length >= 8) {
            unsigned char dimensions[8];
            if (!in.read(reinterpret_cast<char*>(dimensions), 8)) return cut_short;
            const std::uint32_t width = big_endian(dimensions);
            const std::uint32_t height = big_endian(dimensions + 4);
            if (width > kMaxPictureSide || height > kMaxPictureSide)
                return format("it is %lu x %lu pixels, more than %lu a side",
                              static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                              static_cast<unsigned long>(kMaxPictureSide));
        }
        at += 12 + static_cast<std::streamoff>(length);
        if (at > size) return cut_short;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return {};
    }
    return cut_short;
}

class SdlImageLoader final : public ImageLoader {
  public:
    SdlImageLoader() { IMG_Init(IMG_INIT_PNG); }
    ~SdlImageLoader() override { IMG_Quit(); }

    std::shared_ptr<const Image> load(const std::string& path) override {
        if (const std::string problem = png_problem(path); !problem.empty()) {
            platform_log("assets", "cannot decode %s: %s", path.c_str(), problem.c_str());
            return nullptr;
        }
        // The game's pictures are all PNG. Left to itself SDL_image picks a decoder from the
        // bytes whatever the name, and some of those believe a damaged header: a file that
        // merely began like a GIMP picture asked for gigabytes.
        SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
        SDL_Surface* loaded = file ? IMG_LoadPNG_RW(file) : nullptr;
        if (file) SDL_RWclose(file);
        if (!loaded) {
            platform_log("assets", "cannot decode %s: %s", path.c_str(), IMG_GetError());
            return nullptr;
        }
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) {
            platform_log("assets", "cannot convert %s: %s", path.c_str(), SDL_GetError());
            return nullptr;
        }
        auto image = std::make_shared<Image>();
        image->width = rgba->w;
        image->height = rgba->h;
        image->rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(
                image->rgba.data() + static_cast<size_t>(y) * rgba->w * 4,
                static_cast<const Uint8*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return image;
    }
};

// IMG_SavePNG says it saved a file that a full disk cut short: it checks neither its writes
// nor the file's close. Written through stdio here, whose error flag and close do tell.
bool write_png_file(SDL_Surface* surface, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        platform_log("shots", "cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    SDL_RWops* out = SDL_RWFromFP(file, SDL_FALSE);
    bool ok = out && IMG_SavePNG_RW(surface, out, 0) == 0;
    std::string why = ok ? "" : IMG_GetError();
    if (out) SDL_RWclose(out);
    errno = 0;
    if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
        ok = false;
        why = errno ? std::strerror(errno) : "a write failed";
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) platform_log("shots", "cannot write %s: %s", path.c_str(), why.c_str());
    return ok;
}

}  // namespace

std::unique_ptr<ImageLoader> make_sdl_image_loader() {
    return std::make_unique<SdlImageLoader>();
}

bool save_png(const Image& image, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        platform_log("shots", "cannot make a surface for %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    const bool ok = write_png_file(surface, path);
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace eng
