/*
 * Writes a node tree as text by visiting each node before its children and passing a depth that
 * grows by one per level.
 */
#include "engine/dump.h"

#include <cmath>

#include "engine/log.h"
#include "engine/node.h"

namespace eng {

namespace {

// "%.2f" without the minus of a value that rounds to zero.
std::string fixed2(double v) {
    // For example, -0.004 prints as "-0.00" and becomes "0.00", while -0.006 stays "-0.01";
    // equal-looking positions thus give equal lines.
    std::string s = format("%.2f", v);
    if (s == "-0.00") s = "0.00";
    return s;
}

void dump_node(const Node& node, int depth, std::vector<std::string>& out) {
    const Vec2 p = node.position();
    out.push_back(format("%d %s %s pos=%s,%s scale=%s,%s rot=%s opacity=%d visible=%d z=%d tag=%d",
                         depth, node_type_name(node), node.dump_name().c_str(), fixed2(p.x).c_str(),
                         fixed2(p.y).c_str(), fixed2(node.scale_x()).c_str(),
                         fixed2(node.scale_y()).c_str(), fixed2(node.rotation()).c_str(),
                         node.opacity(), node.visible() ? 1 : 0, node.local_z_order(), node.tag()));
    // The parent's line precedes all its children, even those with negative z that are drawn
    // before it.
    for (const Node* child : node.children_in_draw_order()) dump_node(*child, depth + 1, out);
}

}  // namespace

const char* node_type_name(const Node& node) {
    switch (node.type()) {
        case NodeType::Scene:
            return "Scene";
        case NodeType::Layer:
            return "Layer";
        case NodeType::ColorLayer:
            return "ColorLayer";
        case NodeType::Sprite:
            return "Sprite";
        case NodeType::Menu:
            return "Menu";
        case NodeType::ImageButton:
            return "ImageButton";
        case NodeType::Particles:
            return "Particles";
        // A plain node is reported as a layer, so a dump cannot tell the two apart.
        case NodeType::Node:
            return "Layer";
    }
    return "Layer";
}

std::vector<std::string> dump_tree(const Node& root) {
    std::vector<std::string> out;
    dump_node(root, 0, out);
    return out;
}

}  // namespace eng
