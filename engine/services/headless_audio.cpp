/*
 * Plays no sound, but checks each requested file on its first use and remembers the bad ones, so
 * later requests get the same answer without another read or report.
 */
#include "engine/services/headless_audio.h"

#include "engine/asset_file.h"
#include "engine/engine.h"
#include "engine/excerpt.h"
#include "engine/log.h"
#include "engine/pictures.h"

namespace eng {

bool looks_like_mp3(const std::string& head) {
    if (head.size() < 3) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    if (bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') return true;
    // An MPEG audio frame starts with eleven set sync bits.
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

bool HeadlessAudio::check(const std::string& file, std::size_t most_bytes) {
    // The insert succeeds only for a name not seen before, so most_bytes matters only on that
    // first call.
    if (checked_.insert(file).second) {
        const std::string path = engine_.pictures().path_of(file);
        std::string why, head;
        const bool readable = check_asset_file(path, most_bytes, &why, &head, 3);
        if (!readable)
            platform_log("audio", "cannot play %s: %s", quoted_excerpt(path).c_str(), why.c_str());
        if (!readable || !looks_like_mp3(head)) {
            bad_.insert(file);
            engine_.report_missing_asset(file);
        }
    }
    return bad_.count(file) == 0;
}

void HeadlessAudio::play_background_music(const std::string& file, bool) {
    check(file, kMostMusicFileBytes);
}

unsigned HeadlessAudio::play_effect(const std::string& file, bool, float, float, float) {
    // A bad file returns 0 and uses up no id.
    return check(file, kMostEffectFileBytes) ? next_effect_++ : 0;
}

}  // namespace eng
