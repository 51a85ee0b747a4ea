// Writes on stdout what tools outside C++ need to play the game (the web build's pack ordering
// plays it):
//   carwash-scripts wash CAR    the finger's script for one car's wash
//   carwash-scripts game        the game's scenes, cars, keys and buttons, as JSON
//                               (tools/play/game_facts.h)
// Exit status 2 for a command line it does not know.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "state/game_state.h"
#include "tools/play/game_facts.h"
#include "tools/play/wash_script.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: carwash-scripts wash CAR (CAR %d to %d)\n", kFirstCar, kLastCar);
    std::fprintf(stderr, "       carwash-scripts game\n");
    return 2;
}

int print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "game") return print(play::game_facts_json());
    if (argc != 3 || std::string(argv[1]) != "wash") return usage();
    char* end = nullptr;
    const long car = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || !is_car(static_cast<int>(car))) return usage();
    return print(play::wash_script(static_cast<int>(car)));
}
