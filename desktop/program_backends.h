#pragma once
// The backends of the program this is built into: the desktop's (backends_desktop.cpp) or the
// same program's for Node (backends_node.cpp), and where each keeps the store.

#include <string>
#include <vector>

#include "runner/backends.h"

namespace desktop {

runner::Backends program_backends();

// Where the store is kept when --store names none: the player's own in the user's data folder
// (the desktop), or nowhere (empty: kept in memory, for Node cannot tell whether a game has the
// player's own open). Empty too when the user has no home to keep it in.
std::string default_store_place();

// What --help says of --store, whole lines from "  --store PATH".
const char* store_option_help();

// Where the program's own pack may be, in the order looked at: installed beside it or in its
// build tree (under Node, the build's pack).
std::vector<std::string> packs_beside_program();

}  // namespace desktop
