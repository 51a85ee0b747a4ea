// Writes the finger's script for one car's wash on stdout, for tools outside C++ (the web
// build's pack ordering plays it):
//   carwash-scripts wash CAR
// Exit status 2 for a command line it does not know.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "state/game_state.h"
#include "tools/play/wash_script.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: carwash-scripts wash CAR (CAR %d to %d)\n", kFirstCar, kLastCar);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "wash") return usage();
    char* end = nullptr;
    const long car = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || !is_car(static_cast<int>(car))) return usage();
    std::fputs(play::wash_script(static_cast<int>(car)).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
