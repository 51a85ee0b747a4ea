#pragma once
// The backends of the program this is built into: the desktop's (backends_desktop.cpp) or the
// same program's for Node (backends_node.cpp).

#include <string>
#include <vector>

#include "runner/backends.h"

namespace desktop {

runner::Backends program_backends();

// Where the program's own pack may be, in the order looked at: installed beside it or in its
// build tree (under Node, the build's pack).
std::vector<std::string> packs_beside_program();

}  // namespace desktop
