// The scene graph's geometry and tree: what hit tests, placement and drawing order rest on.

#include "engine/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layer.h"
#include "engine/math.h"
#include "engine/menu.h"
#include "tests/engine/test_support.h"

namespace eng {
namespace {

using test::EngineTest;
using test::ScreenLayer;

// Turned points go through sine and cosine, which are not exact: the cosine of 90° comes out near
// 6e-17 instead of 0. Comparing with == would fail on such dust.
constexpr double kTolerance = 1e-9;

// Failures are reported at these lines and not at the caller's, so callers looping over a table
// set a SCOPED_TRACE first.
void expect_point(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
}

// Comparing the size as well as the corner means a mirrored node must yield a box with positive
// width and height.
void expect_rect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.min_x(), expected.min_x(), kTolerance);
    EXPECT_NEAR(actual.min_y(), expected.min_y(), kTolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, kTolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, kTolerance);
}

// A 100 × 50 node at (200, 300) set up as a case says.
struct Placement {
    // A fraction of the content size: (0.5, 0.5) of 100 × 50 is the local point (50, 25).
    Vec2 anchor;
    double scale_x, scale_y;
    // In degrees, clockwise when positive.
    double rotation;
};

std::unique_ptr<Node> placed_node(const Placement& p) {
    auto node = std::make_unique<Node>();
    node->set_content_size({100, 50});
    node->set_position({200, 300});
    node->set_anchor_point(p.anchor);
    node->set_scale_x(p.scale_x);
    node->set_scale_y(p.scale_y);
    node->set_rotation(p.rotation);
    return node;
}

// A local point is taken relative to the anchor, scaled, turned, and then moved to the position.
// Scale per axis: (100, 50) less (50, 25) is (50, 25), scaled by 2 and 0.5 to (100, 12.5), which
// lands on (300, 312.5). The last case fixes the order: (100, 0) is stretched to 200 and then
// turned down to (200, 100); turning first would leave it at (200, 200).
TEST(NodeTransform, MapsLocalPointsIntoTheParent) {
    struct Case {
        const char* name;
        Placement placement;
        Vec2 local;
        Vec2 in_parent;
    };
    const Case kCases[] = {
        {"centre anchor: corner", {{0.5, 0.5}, 1, 1, 0}, {0, 0}, {150, 275}},
        {"centre anchor: far corner", {{0.5, 0.5}, 1, 1, 0}, {100, 50}, {250, 325}},
        {"anchor sits on the position", {{0.5, 0.5}, 3, 3, 45}, {50, 25}, {200, 300}},
        {"scale about the anchor", {{0.5, 0.5}, 2, 2, 0}, {0, 0}, {100, 250}},
        {"scale per axis", {{0.5, 0.5}, 2, 0.5, 0}, {100, 50}, {300, 312.5}},
        {"mirrored", {{0.5, 0.5}, -1, 1, 0}, {0, 0}, {250, 275}},
        {"bottom-left anchor", {{0, 0}, 1, 1, 0}, {0, 0}, {200, 300}},
        {"top-right anchor, half size", {{1, 1}, 0.5, 0.5, 0}, {0, 0}, {150, 275}},
        // Positive degrees turn clockwise on screen: right of the anchor goes down.
        {"90 clockwise: right goes down", {{0.5, 0.5}, 1, 1, 90}, {100, 25}, {200, 250}},
        {"90 clockwise: up goes right", {{0.5, 0.5}, 1, 1, 90}, {50, 50}, {225, 300}},
        {"-90: right goes up", {{0.5, 0.5}, 1, 1, -90}, {100, 25}, {200, 350}},
        {"180 about bottom-left", {{0, 0}, 1, 1, 180}, {100, 50}, {100, 250}},
        {"scaled, then turned", {{0, 0}, 2, 1, 90}, {100, 0}, {200, 100}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto node = placed_node(c.placement);
        // Just the node's own transform is applied here, as it has no parent.
        expect_point(node->node_to_parent().apply(c.local), c.in_parent);
    }
}

// The box is the upright rectangle around the transformed corners. A quarter turn swaps the half
// extents 50 and 25, giving 175..225 × 250..350. At scale 0 the corners all fall on the position,
// whatever the anchor or rotation, and the box has size 0 but keeps its place.
TEST(NodeTransform, BoundingBoxInTheParentsSpace) {
    struct Case {
        const char* name;
        Placement placement;
        Rect box;
    };
    const Case kCases[] = {
        {"centre anchor", {{0.5, 0.5}, 1, 1, 0}, {150, 275, 100, 50}},
        {"scaled about the anchor", {{0.5, 0.5}, 2, 2, 0}, {100, 250, 200, 100}},
        {"scale per axis from the corner", {{0, 0}, 2, 0.5, 0}, {200, 300, 200, 25}},
        {"right-hand anchor", {{1, 0}, 1, 1, 0}, {100, 300, 100, 50}},
        {"mirrored keeps its box", {{0.5, 0.5}, -1, -1, 0}, {150, 275, 100, 50}},
        {"turned a quarter", {{0.5, 0.5}, 1, 1, 90}, {175, 250, 50, 100}},
        {"scale 0 shrinks to the position", {{0.5, 0.5}, 0, 0, 0}, {200, 300, 0, 0}},
        {"scale 0 from the corner", {{1, 1}, 0, 0, 30}, {200, 300, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_rect(placed_node(c.placement)->bounding_box(), c.box);
    }
}

// All four edges are inclusive, so the box covers 10..110 × 20..70 and a point on a corner is
// inside. The tests a thousandth beyond each edge show that no slack is added.
TEST(Rect, EdgesBelongToTheBox) {
    const Rect box{10, 20, 100, 50};
    struct Case {
        Vec2 point;
        bool inside;
    };
    const Case kCases[] = {
        {{60, 45}, true},      {{10, 20}, true},      {{110, 70}, true},    {{10, 70}, true},
        {{110, 45}, true},     {{60, 20}, true},      {{9.999, 45}, false}, {{110.001, 45}, false},
        {{60, 19.999}, false}, {{60, 70.001}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(box.contains_point(c.point), c.inside);
    }
}

// Overlap uses the same closed edges as contains_point: boxes with one shared edge or corner meet.
// A box of size 0 acts as a point and is not treated as empty, which the scale 0 hit tests rely
// on.
TEST(Rect, BoxesThatTouchOverlap) {
    const Rect box{0, 0, 100, 100};
    struct Case {
        const char* name;
        Rect other;
        bool overlaps;
    };
    const Case kCases[] = {
        {"inside", {10, 10, 5, 5}, true},
        {"around", {-10, -10, 200, 200}, true},
        {"sharing the right edge", {100, 20, 50, 10}, true},
        {"sharing the top edge", {20, 100, 10, 50}, true},
        {"sharing the bottom-left corner", {-50, -50, 50, 50}, true},
        {"a hair to the right", {100.001, 0, 50, 50}, false},
        {"a hair below", {0, -50.001, 50, 50}, false},
        {"size 0 inside", {50, 50, 0, 0}, true},
        {"size 0 on the edge", {100, 40, 0, 0}, true},
        {"size 0 on the corner", {0, 100, 0, 0}, true},
        {"size 0 just outside", {100.001, 40, 0, 0}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.intersects(c.other), c.overlaps);
        // The relation has to be symmetric, and swapping the operands catches a comparison made
        // with the wrong side's edge.
        EXPECT_EQ(c.other.intersects(box), c.overlaps) << "the other way round";
    }
}

// Two boxes of size 0 are the extreme case: strict comparisons would make them miss each other
// even at the same point.
TEST(Rect, TwoPointsOverlapOnlyWhenTheyMeet) {
    EXPECT_TRUE(Rect(5, 5, 0, 0).intersects(Rect(5, 5, 0, 0)));
    EXPECT_FALSE(Rect(5, 5, 0, 0).intersects(Rect(5, 5.5, 0, 0)));
}

// This joins the two rules above: a box at scale 0 shrinks to the position, and a box of size 0
// still overlaps what it touches.
TEST(NodeTransform, NodeAtScaleZeroOverlapsABoxItsPointTouches) {
    // A tool shrunk to nothing still counts as over the car when its point is on the car.
    Node car;
    car.set_content_size({200, 100});
    car.set_anchor_point({0.5, 0.5});
    car.set_position({500, 300});  // box 400..600 × 250..350
    struct Case {
        Vec2 tool_position;
        bool overlaps;
    };
    // The tool's point is tried at the car's middle, at its top-right corner, on its left edge,
    // and half a unit past its right edge. The tool's own 80 × 80 size must not matter: at full
    // size the last position would overlap.
    const Case kCases[] = {
        {{500, 300}, true}, {{600, 350}, true}, {{400, 300}, true}, {{600.5, 300}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.tool_position.x << "," << c.tool_position.y);
        Node tool;
        tool.set_content_size({80, 80});
        tool.set_anchor_point({0.5, 0.5});
        tool.set_position(c.tool_position);
        tool.set_scale(0);
        EXPECT_EQ(tool.bounding_box().intersects(car.bounding_box()), c.overlaps);
    }
}

TEST(NodeTree, ChildrenArePlacedFromTheParentsBottomLeftCorner) {
    Node parent;
    parent.set_content_size({200, 100});
    parent.set_anchor_point({0.5, 0.5});
    parent.set_position({100, 100});
    parent.set_scale(2);  // the parent covers -100..300 × 0..200
    Node* child = parent.add_child(std::make_unique<Node>());
    // A size is given so that the child's default anchor shows. If it were the centre, the child's
    // corner would sit 5 units off its position, or 10 in the world at scale 2.
    child->set_content_size({10, 10});

    struct Case {
        Vec2 child_position;
        Vec2 world;
    };
    // A child at (200, 100) sits at the parent's far corner: doubled to (400, 200) from the
    // parent's corner at (-100, 0), that is (300, 200). The parent's own anchor does not shift its
    // children's origin.
    const Case kCases[] = {{{0, 0}, {-100, 0}}, {{200, 100}, {300, 200}}, {{100, 50}, {100, 100}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.child_position.x << "," << c.child_position.y);
        child->set_position(c.child_position);
        expect_point(child->convert_to_world_space({0, 0}), c.world);
    }
}

// Three levels mix rotation, uneven scales, a mirrored axis and off-centre anchors, so a wrong
// order of multiplication cannot cancel out. No scale is zero, which keeps the chain invertible.
TEST(NodeTree, WorldAndNodeSpaceAreInverses) {
    Node root;
    root.set_position({300, 200});
    root.set_anchor_point({0.5, 0.5});
    root.set_content_size({400, 300});
    root.set_rotation(30);
    root.set_scale_x(1.5);
    root.set_scale_y(0.75);
    Node* middle = root.add_child(std::make_unique<Node>());
    middle->set_position({50, 60});
    middle->set_rotation(-75);
    middle->set_scale(2);
    Node* leaf = middle->add_child(std::make_unique<Node>());
    leaf->set_content_size({20, 10});
    leaf->set_anchor_point({1, 0});
    leaf->set_position({-7, 13});
    leaf->set_rotation(200);
    leaf->set_scale_y(-0.5);

    // The chain of parents composes, innermost first.
    const Vec2 local{3, 4};
    // The leaf's transform comes first and the root's last. Reversing the order would give another
    // point, since turning and uneven scaling do not commute.
    const Vec2 by_hand = root.node_to_parent().apply(
        middle->node_to_parent().apply(leaf->node_to_parent().apply(local)));
    expect_point(leaf->convert_to_world_space(local), by_hand);

    // The points need not lie on the leaf: converting to node space is plain arithmetic and does
    // no hit test.
    for (const Vec2 world : {Vec2{0, 0}, Vec2{512, 384}, Vec2{-40, 900}}) {
        const std::optional<Vec2> back = leaf->convert_to_node_space(world);
        ASSERT_TRUE(back.has_value());
        expect_point(leaf->convert_to_world_space(*back), world);
    }
}

// Converting into node space needs the inverse of the whole chain. With a zero scale on just one
// axis, many local points share a world point, so there is no inverse and the result is empty
// instead of some arbitrary point.
TEST(NodeTree, UnderAParentAtScaleZeroThereIsNoNodeSpace) {
    Node parent;
    parent.set_content_size({100, 100});
    Node* child = parent.add_child(std::make_unique<Node>());
    child->set_content_size({100, 100});
    // The control: the same child has a node space as long as its parent is not squashed.
    ASSERT_TRUE(child->convert_to_node_space({50, 50}).has_value());

    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and the braced list could not be deduced.
    for (auto squash : {+[](Node& n) { n.set_scale(0); }, +[](Node& n) { n.set_scale_y(0); }}) {
        // Both axes are restored before squashing, so the second case flattens y alone.
        parent.set_scale(1);
        squash(parent);
        EXPECT_FALSE(parent.node_to_world().inverse().has_value());
        EXPECT_FALSE(child->convert_to_node_space({0, 0}).has_value());
        EXPECT_FALSE(child->convert_to_node_space({50, 50}).has_value());
    }
}

TEST(NodeTree, ParentChildrenTagsAndVisibility) {
    Node root;
    // A node without a tag reports -1, so -1 cannot tell one untagged node from another.
    EXPECT_EQ(root.tag(), -1);
    EXPECT_EQ(root.parent(), nullptr);
    // The arguments after the node are the z order and the tag. The tree owns the node, and the
    // returned pointer is just for looking at it.
    Node* a = root.add_child(std::make_unique<Node>(), 0, 11);
    Node* b = root.add_child(std::make_unique<Node>(), 5, 12);
    Node* grandchild = b->add_child(std::make_unique<Node>());
    EXPECT_EQ(a->parent(), &root);
    EXPECT_EQ(grandchild->parent(), b);
    ASSERT_EQ(root.children().size(), 2u);
    EXPECT_EQ(root.children()[0].get(), a);
    EXPECT_EQ(root.child_by_tag(12), b);
    // An unknown tag gives null, so callers must check before using the result.
    EXPECT_EQ(root.child_by_tag(99), nullptr);
    EXPECT_EQ(b->local_z_order(), 5);

    EXPECT_TRUE(grandchild->visible_in_tree());
    // Hiding a parent leaves the child's own flag alone: visible() still says true, while
    // visible_in_tree() also asks the ancestors. The sibling a is not affected.
    b->set_visible(false);
    EXPECT_TRUE(grandchild->visible());
    EXPECT_FALSE(grandchild->visible_in_tree());
    EXPECT_TRUE(a->visible_in_tree());
}

// Values are clamped to 0..255, so 300 becomes 255 and -4 becomes 0, and anything in between must
// survive unrounded. Storing opacity as a fraction and cutting it back could turn 254 into 253.
TEST(NodeTree, OpacityIsKeptExactly) {
    struct Case {
        int set;
        int kept;
    };
    // 254 marks a finished wash while looking opaque: it must come back as 254.
    const Case kCases[] = {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}, {300, 255}, {-4, 0}};
    for (const Case& c : kCases) {
        Node node;
        node.set_opacity(c.set);
        EXPECT_EQ(node.opacity(), c.kept) << c.set;
    }
    // The constructor is a second way in and must keep the value as exactly as the setter does.
    EXPECT_EQ(ColorLayer(Color3{}, 254).opacity(), 254);
}

std::vector<int> tags_in_draw_order(const Node& parent) {
    std::vector<int> tags;
    for (const Node* n : parent.children_in_draw_order()) tags.push_back(n->tag());
    return tags;
}

// Equal z falls back to the order of adding, so tags 1, 3 and 5 at z 0 stay in that order between
// 2 at z -1 and 4 at z 2.
TEST(NodeTree, DrawingOrderIsByZThenOrderAdded) {
    Node root;
    root.add_child(std::make_unique<Node>(), 0, 1);
    root.add_child(std::make_unique<Node>(), -1, 2);
    Node* third = root.add_child(std::make_unique<Node>(), 0, 3);
    root.add_child(std::make_unique<Node>(), 2, 4);
    root.add_child(std::make_unique<Node>(), 0, 5);
    EXPECT_EQ(tags_in_draw_order(root), (std::vector<int>{2, 1, 3, 5, 4}));

    // Changing z counts as arriving anew: tag 3 goes behind tag 4 at z 2, though it was added
    // earlier. Sorting by z and original order alone would give 3 before 4.
    third->set_local_z_order(2);
    EXPECT_EQ(tags_in_draw_order(root), (std::vector<int>{2, 1, 5, 4, 3}));
    // Moving it again leaves the order of the others untouched.
    third->set_local_z_order(-5);
    EXPECT_EQ(tags_in_draw_order(root), (std::vector<int>{3, 2, 1, 5, 4}));
}

// The engine fixture is needed because these nodes take their size from the director's visible
// area, which plain nodes do not need.
class FullScreenNodes : public EngineTest {};

// The visible size is in world units and stays 1024 × 768, while the device frame is in pixels.
// Layout written in world units therefore holds on each device listed.
TEST_F(FullScreenNodes, TakeTheVisibleSizeWhateverTheDevice) {
    for (Size device : {Size{2048, 1536}, Size{800, 600}, Size{1024, 768}}) {
        SCOPED_TRACE(testing::Message() << device.width << "x" << device.height);
        director().set_device_frame_size(device);
        struct Made {
            const char* name;
            std::unique_ptr<Node> node;
        };
        // The nodes are created after the frame size is set, inside the loop, so a size taken from
        // the device at creation would be caught.
        Made made[] = {{"scene", Scene::create()},
                       {"layer", std::make_unique<Layer>()},
                       {"colour layer", ColorLayer::create({10, 20, 30}, 255)},
                       {"menu", Menu::create(nullptr)}};
        for (const Made& m : made) {
            SCOPED_TRACE(m.name);
            EXPECT_EQ(m.node->content_size(), Size(1024, 768));
        }
        // A colour layer given a size keeps it.
        EXPECT_EQ(ColorLayer::create({}, 0, {11264, 786})->content_size(), Size(11264, 786));
    }
}

// The position places the bottom-left corner of the unscaled node, and scale and rotation then act
// about the anchor. Half size about the centre: the corner moves from (0, 0) halfway to (512,
// 384), giving (256, 192). Squashed from the top, the anchor's y is 768, so the lower edge rises
// to 384.
TEST_F(FullScreenNodes, IgnoreTheAnchorForPlacementButScaleAndTurnAboutIt) {
    struct Case {
        const char* name;
        Vec2 anchor;
        double scale_x, scale_y, rotation;
        Vec2 position;
        Rect box;
    };
    const Case kCases[] = {
        {"placed by the corner", {0.5, 0.5}, 1, 1, 0, {30, 40}, {30, 40, 1024, 768}},
        {"corner anchor placed the same", {1, 1}, 1, 1, 0, {30, 40}, {30, 40, 1024, 768}},
        {"half size about the centre", {0.5, 0.5}, 0.5, 0.5, 0, {0, 0}, {256, 192, 512, 384}},
        {"squashed from the top keeps the top edge",
         {0.5, 1},
         1,
         0.5,
         0,
         {0, 0},
         {0, 384, 1024, 384}},
        {"turned half about the centre", {0.5, 0.5}, 1, 1, 180, {0, 0}, {0, 0, 1024, 768}},
        {"grown from the bottom-left", {0, 0}, 2, 2, 0, {0, 0}, {0, 0, 2048, 1536}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The return types are spelled out so that the three factories share one pointer type, and
        // each case gets a fresh node of each kind.
        for (auto make : {+[]() -> std::unique_ptr<Node> { return std::make_unique<Layer>(); },
                          +[]() -> std::unique_ptr<Node> { return Scene::create(); },
                          +[]() -> std::unique_ptr<Node> { return ColorLayer::create({}, 255); }}) {
            std::unique_ptr<Node> node = make();
            node->set_anchor_point(c.anchor);
            node->set_scale_x(c.scale_x);
            node->set_scale_y(c.scale_y);
            node->set_rotation(c.rotation);
            node->set_position(c.position);
            expect_rect(node->bounding_box(), c.box);
        }
    }
}

// A menu reports the full screen as its size, yet its local origin lies at its position and not at
// a corner of the screen. That position starts at the centre, so a button left at the menu's
// origin appears in the middle.
TEST_F(FullScreenNodes, MenuOriginIsTheScreenCentre) {
    auto menu = Menu::create(nullptr);
    expect_point(menu->convert_to_world_space({0, 0}), {512, 384});
    menu->set_position({80, 80});
    expect_point(menu->convert_to_world_space({0, 0}), {80, 80});
}

// The conversion depends on the director's device frame, hence the engine fixture.
class ViewToWorld : public EngineTest {};

// View pixels start at the top left with y down, and world units at the bottom left with y up. On
// 800 × 600 one pixel is 1.28 units, so (100, 150) becomes x = 128 and y = 768 - 192 = 576.
TEST_F(ViewToWorld, ATouchReachesWorldAndNodeSpace) {
    struct Case {
        Size device;
        Vec2 view;
        Vec2 world;
    };
    const Case kCases[] = {
        {{2048, 1536}, {0, 0}, {0, 768}},        {{2048, 1536}, {2048, 1536}, {1024, 0}},
        {{2048, 1536}, {1024, 768}, {512, 384}}, {{2048, 1536}, {200, 100}, {100, 718}},
        {{800, 600}, {0, 0}, {0, 768}},          {{800, 600}, {800, 600}, {1024, 0}},
        {{800, 600}, {100, 150}, {128, 576}},    {{1024, 768}, {10, 20}, {10, 748}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.device.width << "x" << c.device.height << " at "
                                        << c.view.x << "," << c.view.y);
        director().set_device_frame_size(c.device);
        expect_point(director().view_to_world(c.view), c.world);
        // The reverse direction must return the very pixel, as the tests that feed touches convert
        // world points with it.
        expect_point(director().world_to_view(c.world), c.view);
    }

    // On to a car at the screen's centre, under a layer that shows it at half size.
    director().set_device_frame_size({2048, 1536});
    Layer screen;
    // The layer shrinks about its centre, which is where the car stands, so the car's middle stays
    // at (512, 384) and just its size is halved.
    screen.set_scale(0.5);
    Node* car = screen.add_child(std::make_unique<Node>());
    car->set_content_size({100, 50});
    car->set_anchor_point({0.5, 0.5});
    car->set_position({512, 384});
    const Vec2 world = director().view_to_world({1024 + 50, 768 - 20});  // (537, 394)
    const std::optional<Vec2> local = car->convert_to_node_space(world);
    ASSERT_TRUE(local.has_value());
    // The touch is (25, 10) from the car's middle in the world. Undoing the half size makes that
    // (50, 20), and adding the local middle (50, 25) gives (100, 45).
    expect_point(*local, {100, 45});
}

// Removal has two steps: the node leaves the tree and stops running at once, but it is destroyed
// when the frame ends. Code still running on the node can finish, while a raw pointer kept past
// the frame dangles.
TEST_F(FullScreenNodes, RemovedNodeGoesAtTheEndOfTheFrame) {
    ScreenLayer* screen = run_screen();
    Node* child = screen->add_child(std::make_unique<Node>());
    // A weak handle does not keep the node alive and turns null when it dies, so it can be asked
    // after the frame when child cannot.
    const Weak<Node> handle = child->weak();
    child->remove_from_parent();
    EXPECT_TRUE(screen->children().empty());
    EXPECT_FALSE(child->is_running());
    EXPECT_EQ(handle.get(), child) << "still alive for the callback that removed it";
    step_frame();
    EXPECT_EQ(handle.get(), nullptr);
}

}  // namespace
}  // namespace eng
