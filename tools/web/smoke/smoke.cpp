// Proves that the web build's libraries, as tools/web/build-deps.sh builds them, link and work
// together under Emscripten, the way the game uses them: SDL2 opens its audio, SDL2_image
// decodes a PNG and encodes it again (screenshots), SDL2_mixer decodes an MP3 and mixes it to
// the audio output, pugixml parses a particle file and throws across its own boundary.
//
//   web_deps_smoke PICTURE.png SOUND.mp3 PARTICLES.plist
//
// Prints one line a check; exits 0 when every check held, 1 at the first that did not.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

static_assert(SDL_MAJOR_VERSION == 2, "emcc's own SDL 1.2 headers came first: pass SDL2's by -I");

namespace {

// How long the mixed sound may take to reach the output before the check counts as failed.
constexpr Uint32 kAudioDeadlineMs = 3000;
// Audio callbacks with sound in them that prove the MP3 is being played, not just loaded.
constexpr int kAudibleCallbacksWanted = 4;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
using ChunkPtr = std::unique_ptr<Mix_Chunk, decltype(&Mix_FreeChunk)>;
using MusicPtr = std::unique_ptr<Mix_Music, decltype(&Mix_FreeMusic)>;

bool fail(const std::string& what) {
    std::fprintf(stderr, "FAIL %s\n", what.c_str());
    return false;
}

void pass(const std::string& what) {
    std::printf("ok   %s\n", what.c_str());
}

std::string version_text(const SDL_version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

void report_versions() {
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    pass("linked SDL " + version_text(sdl) + ", SDL_image " + version_text(*IMG_Linked_Version()) +
         ", SDL_mixer " + version_text(*Mix_Linked_Version()) + ", pugixml " +
         std::to_string(PUGIXML_VERSION));
}

bool open_audio() {
    if (SDL_Init(SDL_INIT_AUDIO) != 0) return fail(std::string("SDL audio: ") + SDL_GetError());
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) return fail("SDL_mixer has no MP3 decoder");
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0)
        return fail(std::string("Mix_OpenAudio: ") + Mix_GetError());
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    pass(std::string("audio open: driver ") + SDL_GetCurrentAudioDriver() + ", " +
         std::to_string(frequency) + " Hz, " + std::to_string(channels) + " channels");
    return true;
}

SurfacePtr as_rgba(SDL_Surface* surface) {
    return SurfacePtr(
        surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0) : nullptr,
        SDL_FreeSurface);
}

int visible_pixels(const SDL_Surface& rgba) {
    int visible = 0;
    for (int y = 0; y < rgba.h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(rgba.pixels) + y * rgba.pitch;
        for (int x = 0; x < rgba.w; ++x) visible += row[x * 4 + 3] != 0;
    }
    return visible;
}

bool same_pixels(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h) return false;
    for (int y = 0; y < a.h; ++y) {
        const Uint8* row_a = static_cast<const Uint8*>(a.pixels) + y * a.pitch;
        const Uint8* row_b = static_cast<const Uint8*>(b.pixels) + y * b.pitch;
        if (std::memcmp(row_a, row_b, static_cast<size_t>(a.w) * 4) != 0) return false;
    }
    return true;
}

// Encodes the picture as PNG in memory and decodes it again: the round trip a screenshot and
// a later look at it make, through the library's own encoder.
SurfacePtr png_round_trip(SDL_Surface* rgba, size_t* encoded_bytes) {
    std::vector<Uint8> png(static_cast<size_t>(rgba->pitch) * rgba->h * 2 + 4096);
    SDL_RWops* out = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    if (!out || IMG_SavePNG_RW(rgba, out, 0) != 0) {
        if (out) SDL_RWclose(out);
        return SurfacePtr(nullptr, SDL_FreeSurface);
    }
    *encoded_bytes = static_cast<size_t>(SDL_RWtell(out));
    SDL_RWclose(out);
    SurfacePtr decoded(
        IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(*encoded_bytes)), 1),
        SDL_FreeSurface);
    return as_rgba(decoded.get());
}

bool decode_picture(const char* path) {
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) return fail("SDL_image has no PNG decoder");
    SurfacePtr loaded(IMG_Load(path), SDL_FreeSurface);
    if (!loaded) return fail(std::string("IMG_Load ") + path + ": " + IMG_GetError());
    SurfacePtr rgba = as_rgba(loaded.get());
    if (!rgba) return fail(std::string("converting the picture: ") + SDL_GetError());
    const int visible = visible_pixels(*rgba);
    if (visible == 0) return fail(std::string(path) + " decoded fully transparent");
    pass(std::string("PNG decoded: ") + path + ", " + std::to_string(rgba->w) + "x" +
         std::to_string(rgba->h) + ", " + std::to_string(visible) + " visible pixels");

    size_t encoded_bytes = 0;
    SurfacePtr again = png_round_trip(rgba.get(), &encoded_bytes);
    if (!again) return fail(std::string("PNG round trip: ") + IMG_GetError());
    if (!same_pixels(*rgba, *again)) return fail("PNG round trip changed the pixels");
    pass("PNG encoded (" + std::to_string(encoded_bytes) +
         " bytes) and decoded to the same pixels");
    return true;
}

// The loudest sample of a buffer in the mixer's output format, 0 for silence.
float peak_of(const Uint8* samples, int bytes, Uint16 format) {
    float peak = 0.0f;
    if (format == AUDIO_F32SYS) {
        const float* values = reinterpret_cast<const float*>(samples);
        for (size_t i = 0; i < bytes / sizeof(float); ++i)
            peak = std::max(peak, std::fabs(values[i]));
    } else if (format == AUDIO_S16SYS) {
        const Sint16* values = reinterpret_cast<const Sint16*>(samples);
        for (size_t i = 0; i < bytes / sizeof(Sint16); ++i)
            peak = std::max(peak, std::fabs(values[i] / 32768.0f));
    }
    return peak;
}

// What reached the audio output, filled in by the mixer's post-mix callback.
struct MixedOutput {
    Uint16 format = 0;
    int callbacks = 0;
    int audible_callbacks = 0;
    float peak = 0.0f;
};

void measure_output(void* udata, Uint8* stream, int bytes) {
    MixedOutput& out = *static_cast<MixedOutput*>(udata);
    const float peak = peak_of(stream, bytes, out.format);
    ++out.callbacks;
    out.audible_callbacks += peak > 0.0f;
    out.peak = std::max(out.peak, peak);
}

// Everything the frame loop needs once main has returned to the browser (or to Node).
struct Smoke {
    ChunkPtr effect{nullptr, Mix_FreeChunk};
    MusicPtr music{nullptr, Mix_FreeMusic};
    MixedOutput output;
    Uint32 started_ms = 0;
};

bool decode_sound(const char* path, Smoke* smoke) {
    smoke->effect.reset(Mix_LoadWAV(path));
    if (!smoke->effect) return fail(std::string("Mix_LoadWAV ") + path + ": " + Mix_GetError());
    int frequency = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &smoke->output.format, &channels);
    const float peak =
        peak_of(smoke->effect->abuf, static_cast<int>(smoke->effect->alen), smoke->output.format);
    if (peak == 0.0f) return fail(std::string(path) + " decoded to silence");
    const double seconds = double(smoke->effect->alen) /
                           (frequency * channels * SDL_AUDIO_BITSIZE(smoke->output.format) / 8);
    pass(std::string("MP3 decoded as an effect: ") + path + ", " + std::to_string(seconds) +
         " s, peak " + std::to_string(peak));

    smoke->music.reset(Mix_LoadMUS(path));
    if (!smoke->music) return fail(std::string("Mix_LoadMUS ") + path + ": " + Mix_GetError());
    if (Mix_GetMusicType(smoke->music.get()) != MUS_MP3) return fail("music is not read as MP3");
    pass("MP3 opened as music");
    return true;
}

bool parse_particles(const char* path) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path);
    if (!parsed) return fail(std::string("pugixml ") + path + ": " + parsed.description());
    const pugi::xml_node dict = doc.child("plist").child("dict");
    int keys = 0;
    std::string max_particles;
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        ++keys;
        if (std::strcmp(key.text().get(), "maxParticles") == 0)
            max_particles = key.next_sibling().text().get();
    }
    if (keys == 0) return fail(std::string(path) + " has no keys in plist/dict");

    // The library was built with exceptions, as the game is: what it throws must be catchable.
    try {
        doc.select_nodes("plist[[");
        return fail("pugixml accepted a broken XPath instead of throwing");
    } catch (const pugi::xpath_exception& e) {
        pass(std::string("plist parsed: ") + path + ", " + std::to_string(keys) +
             " keys, maxParticles " + max_particles + "; a broken XPath threw \"" + e.what() +
             "\"");
    }
    return true;
}

bool start_playing(Smoke* smoke) {
    Mix_SetPostMix(measure_output, &smoke->output);
    if (Mix_PlayMusic(smoke->music.get(), 0) != 0 ||
        Mix_PlayChannel(-1, smoke->effect.get(), 0) < 0)
        return fail(std::string("playing: ") + Mix_GetError());
    smoke->started_ms = SDL_GetTicks();
    return true;
}

void finish(bool ok) {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    IMG_Quit();
    SDL_Quit();
    emscripten_cancel_main_loop();
    std::exit(ok ? EXIT_SUCCESS : EXIT_FAILURE);
}

// One frame: the audio output is fed between frames, as a browser does it.
void frame(void* arg) {
    Smoke& smoke = *static_cast<Smoke*>(arg);
    const MixedOutput& out = smoke.output;
    if (out.audible_callbacks >= kAudibleCallbacksWanted) {
        pass("sound reached the audio output: " + std::to_string(out.callbacks) +
             " callbacks, peak " + std::to_string(out.peak));
        finish(true);
    } else if (SDL_GetTicks() - smoke.started_ms > kAudioDeadlineMs) {
        finish(fail("no sound reached the audio output in " + std::to_string(kAudioDeadlineMs) +
                    " ms (" + std::to_string(out.callbacks) + " callbacks)"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PICTURE.png SOUND.mp3 PARTICLES.plist\n", argv[0]);
        return 2;
    }
    report_versions();
    static Smoke smoke;  // outlives main: the frame loop runs after main has returned
    if (!open_audio() || !decode_picture(argv[1]) || !decode_sound(argv[2], &smoke) ||
        !parse_particles(argv[3]) || !start_playing(&smoke))
        finish(false);
    emscripten_set_main_loop_arg(frame, &smoke, 60, 1);
    return 0;
}
