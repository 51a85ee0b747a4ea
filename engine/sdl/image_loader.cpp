#include "engine/sdl/image_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/asset_file.h"
#include "engine/excerpt.h"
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

// Why the PNG must not reach SDL_image; empty when nothing is wrong, and for bytes that are no
// PNG at all, which the decoder refuses itself. SDL_image's reader takes a short read for a
// whole one, so a file that ends inside a chunk, or before its end chunk, has libpng read the
// same stale bytes for ever and the game freezes. A picture too large to decode within
// `most_decoded_bytes` is refused here too, before anything is decoded.
std::string png_problem(const std::string& png, std::size_t most_decoded_bytes) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::string cut_short = "the PNG file is cut short";
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
    const std::size_t size = png.size();
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return {};
    // Each chunk: length, type, the data, a checksum.
    for (std::size_t at = 8; at + 12 <= size;) {
        const std::uint32_t length = big_endian(bytes + at);
        const unsigned char* type = bytes + at + 4;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 8) {
            if (at + 16 > size) return cut_short;
            const std::uint32_t width = big_endian(bytes + at + 8);
            const std::uint32_t height = big_endian(bytes + at + 12);
            if (width > kMaxPictureSide || height > kMaxPictureSide)
                return format("it is %lu x %lu pixels, more than %lu a side",
                              static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                              static_cast<unsigned long>(kMaxPictureSide));
            // Both at most 8192, so this cannot overflow.
            const std::size_t decoded = std::size_t{width} * height * 4;
            if (decoded > most_decoded_bytes)
                return format(
                    "it is %lu x %lu pixels, %zu KB decoded, and decoded pictures "
                    "have only %zu KB left of their budget",
                    static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                    decoded >> 10, most_decoded_bytes >> 10);
        }
        if (length > size - at - 12) return cut_short;
        at += 12 + std::size_t{length};
        if (std::memcmp(type, "IEND", 4) == 0) return {};
    }
    return cut_short;
}

// A decoded surface whose pixels are the picture's RGBA bytes as they stand: what converting it
// to RGBA would copy unchanged.
bool is_plain_rgba(SDL_Surface* surface) {
    return surface->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_HasColorKey(surface);
}

class SdlImageLoader final : public ImageLoader {
  public:
    SdlImageLoader() { IMG_Init(IMG_INIT_PNG); }
    ~SdlImageLoader() override { IMG_Quit(); }

    std::shared_ptr<const Image> load(const std::string& path,
                                      std::size_t most_decoded_bytes) override {
        // Read whole first: the decoder then never touches the file itself, so a fifo or a
        // device put under the picture's name cannot hold it.
        std::string png, why;
        if (!read_asset_file(path, kMostPictureFileBytes, &png, &why)) {
            platform_log("assets", "cannot read %s: %s", quoted_excerpt(path).c_str(), why.c_str());
            return nullptr;
        }
        if (const std::string problem = png_problem(png, most_decoded_bytes); !problem.empty()) {
            platform_log("assets", "cannot decode %s: %s", quoted_excerpt(path).c_str(),
                         problem.c_str());
            return nullptr;
        }
        // The game's pictures are all PNG. Left to itself SDL_image picks a decoder from the
        // bytes whatever the name, and some of those believe a damaged header: a file that
        // merely began like a GIMP picture asked for gigabytes.
        SDL_RWops* file = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
        SDL_Surface* loaded = file ? IMG_LoadPNG_RW(file) : nullptr;
        if (file) SDL_RWclose(file);
        if (!loaded) {
            platform_log("assets", "cannot decode %s: %s", quoted_excerpt(path).c_str(),
                         IMG_GetError());
            return nullptr;
        }
        // A picture that decodes as RGBA already is taken as it is.
        SDL_Surface* rgba = is_plain_rgba(loaded)
                                ? loaded
                                : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        if (rgba != loaded) SDL_FreeSurface(loaded);
        if (!rgba) {
            platform_log("assets", "cannot convert %s: %s", quoted_excerpt(path).c_str(),
                         SDL_GetError());
            return nullptr;
        }
        auto image = std::make_shared<Image>();
        image->width = rgba->w;
        image->height = rgba->h;
        const std::size_t row_bytes = static_cast<std::size_t>(rgba->w) * 4;
        image->rgba.reserve(row_bytes * rgba->h);
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y) {
            const Uint8* row =
                static_cast<const Uint8*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
            image->rgba.insert(image->rgba.end(), row, row + row_bytes);
        }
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
        platform_log("shots", "cannot write %s: %s", quoted_excerpt(path).c_str(),
                     std::strerror(errno));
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
    if (!ok)
        platform_log("shots", "cannot write %s: %s", quoted_excerpt(path).c_str(), why.c_str());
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
        platform_log("shots", "cannot make a surface for %s: %s", quoted_excerpt(path).c_str(),
                     SDL_GetError());
        return false;
    }
    const bool ok = write_png_file(surface, path);
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace eng
