#pragma once
// The node tree as text lines, depth-first in drawing order:
// "DEPTH TYPE NAME pos=X,Y scale=SX,SY rot=R opacity=O visible=0|1 z=Z tag=N".

#include <string>
#include <vector>

namespace eng {

class Node;

std::vector<std::string> dump_tree(const Node& root);
// The name a dump gives a node type: Scene Layer ColorLayer Sprite Menu ImageButton Particles.
const char* node_type_name(const Node& node);

}  // namespace eng
