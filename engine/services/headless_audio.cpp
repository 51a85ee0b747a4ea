#include "engine/services/headless_audio.h"

#include <fstream>

#include "engine/engine.h"
#include "engine/pictures.h"

namespace eng {

bool looks_like_mp3(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[3] = {0, 0, 0};
    if (!in.read(reinterpret_cast<char*>(head), 3)) return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    // An MPEG audio frame starts with eleven set sync bits.
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

bool HeadlessAudio::check(const std::string& file) {
    if (checked_.insert(file).second && !looks_like_mp3(engine_.pictures().path_of(file))) {
        bad_.insert(file);
        engine_.report_missing_asset(file);
    }
    return bad_.count(file) == 0;
}

void HeadlessAudio::play_background_music(const std::string& file, bool) {
    check(file);
}

unsigned HeadlessAudio::play_effect(const std::string& file, bool, float, float, float) {
    return check(file) ? next_effect_++ : 0;
}

}  // namespace eng
