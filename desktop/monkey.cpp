/*
 * Plays seeded random events against a launched game and checks the game's rules while they run.
 * Each event is made as a line of script text, read back by the script parser and handed to the
 * runner, so the lines kept are the commands that were played. The runner calls back after a frame
 * and on a traced event; those callbacks only record a violation, and the main loop stops on it
 * before the next event and writes the kept lines to a file.
 */
#include "desktop/monkey.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/design.h"
#include "app/game_state.h"
#include "engine/director.h"
#include "engine/dispatcher.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/services/store.h"

namespace desktop {

namespace {

// Coordinates that read back exactly, so the written script replays the very same run.
std::string exact(double v) {
    // 17 significant digits are enough to tell any two doubles apart: 0.1 is written as
    // 0.10000000000000001 and parses back to the same bits.
    return eng::format("%.17g", v);
}

// The one screen layer of a scene.
const eng::Node* screen_of(const eng::Scene* scene) {
    if (!scene) return nullptr;
    for (const eng::Node* child : scene->children_in_draw_order())
        if (child->class_name() && *child->class_name()) return child;
    return nullptr;
}

void collect_targets(const eng::Node& node, std::vector<eng::Vec2>* out) {
    // Returning here drops the whole subtree, while a node that only fails the tests below still
    // has its children searched.
    if (!node.visible()) return;
    const bool pickable =
        node.type() == eng::NodeType::Sprite || node.type() == eng::NodeType::ImageButton;
    const eng::Size size = node.content_size();
    if (pickable && size.width > 0 && size.height > 0 && node.opacity() > 0) {
        const eng::Vec2 centre = node.convert_to_world_space({size.width / 2, size.height / 2});
        if (centre.x >= 0 && centre.x <= kDesignSize.width && centre.y >= 0 &&
            centre.y <= kDesignSize.height)
            out->push_back(centre);
    }
    for (const eng::Node* child : node.children_in_draw_order()) collect_targets(*child, out);
}

bool write_text_file(const std::string& path, const std::string& text, std::string* why) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        *why = std::strerror(errno);
        return false;
    }
    // Cleared so that a failed write does not report the errno of some earlier call; if it is
    // still 0 afterwards, the plain text is used instead.
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
              std::fflush(out) == 0 && !std::ferror(out);
    if (!ok) *why = errno ? std::strerror(errno) : "a write failed";
    // Closing can fail too, but its reason is taken only when the writing went well, so the first
    // failure is the one told.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        *why = std::strerror(errno);
    }
    return ok;
}

}  // namespace

Monkey::Monkey(Runner& runner, unsigned long seed) : runner_(runner), seed_(seed), random_(seed) {
    runner_.set_frame_observer([this] { check_frame(); });
    runner_.set_event_observer([this](std::string_view kind, std::string_view payload) {
        if (kind == "asset-missing") fail("a missing asset: " + std::string(payload));
    });
}

Monkey::~Monkey() {
    // The runner and its game may outlive the monkey, and the game writes to the trace as it
    // goes.
    runner_.set_frame_observer(nullptr);
    runner_.set_event_observer(nullptr);
}

double Monkey::uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
}

// From 0 to n - 1, both included; `n` must be at least 1, which is why an empty target list is
// ruled out before a target is picked.
int Monkey::below(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
}

std::vector<eng::Vec2> Monkey::visible_targets() const {
    std::vector<eng::Vec2> targets;
    if (const eng::Scene* scene = runner_.app().engine().director().running_scene())
        collect_targets(*scene, &targets);
    return targets;
}

std::string Monkey::random_point() {
    return exact(uniform(0, kDesignSize.width)) + " " + exact(uniform(0, kDesignSize.height));
}

// Half the touches go where something is drawn, so the game really moves through its screens.
std::string Monkey::aimed_point() {
    const std::vector<eng::Vec2> targets = visible_targets();
    // With no targets the coin is not tossed, so how many random numbers are used depends on what
    // the game shows. A seed repeats a run only if the game behaves the same.
    if (targets.empty() || below(2) == 0) return random_point();
    const eng::Vec2 at = targets[static_cast<size_t>(below(static_cast<int>(targets.size())))];
    return exact(at.x) + " " + exact(at.y);
}

std::string Monkey::next_event() {
    // The limits add up: 0 to 34 is a tap (35 in 100), 35 to 46 a drag (12 in 100), and so on,
    // leaving 59 to 99, or 41 in 100, for idle frames.
    const int roll = below(100);
    if (roll < 35) return "tap " + aimed_point();
    if (roll < 47) {
        std::string line =
            "drag " + exact(std::round(uniform(0.05, 1.2) * 100) / 100) + " " + aimed_point();
        // One to three more points after the first, so a drag has two to four in all.
        for (int i = 1 + below(3); i > 0; --i) line += " " + aimed_point();
        return line;
    }
    if (roll < 52) return "back";
    if (roll < 54) return "background";
    if (roll < 56) return "foreground";
    if (roll < 58) return "reward";
    if (roll < 59) {
        static constexpr const char* kScales[] = {"1", "0.9", "0.8", "1"};
        return std::string("host-scale ") + kScales[below(4)];
    }
    return "frames " + std::to_string(1 + below(120));
}

MonkeyReport Monkey::run(long events) {
    MonkeyReport report;
    bool in_background = false;
    for (long i = 0; i < events && !violated_ && !runner_.finished(); ++i) {
        std::string line = next_event();
        // A phone in the background gets no touches: come back first.
        if (in_background && line != "background" && line.rfind("frames", 0) != 0)
            line = "foreground";
        // Follows the line as replaced, not as rolled: a tap rolled in the background is lost, and
        // the "foreground" played instead clears the flag.
        if (line == "background") in_background = true;
        if (line == "foreground") in_background = false;
        std::istringstream in(line);
        ScriptError error;
        const auto parsed = parse_script(in, &error);
        // Kept before it is run, so the script includes the event that caused the violation.
        script_.push_back(line);
        if (!parsed || parsed->empty()) {
            fail("the soak made a command the script cannot read: " + line);
            break;
        }
        runner_.run_command(parsed->front());
        ++report.events;
    }
    report.frames = runner_.frames_run();
    report.violated = violated_;
    report.violation = violation_;
    if (violated_) write_failure_script(&report);
    return report;
}

void Monkey::write_failure_script(MonkeyReport* report) const {
    report->script_path = eng::format("monkey-failure-seed%lu.script", seed_);
    std::string text =
        "# carwash --headless --monkey, seed " + std::to_string(seed_) + ": " + violation_ + "\n";
    for (const std::string& line : script_) text += line + "\n";
    report->script_written = write_text_file(report->script_path, text, &report->script_error);
}

// Only the first violation is kept. One event can run many frames, as "frames 120" does, and the
// rest of them still run and are checked before the loop looks at the flag.
void Monkey::fail(const std::string& what) {
    if (violated_) return;
    violated_ = true;
    violation_ = eng::format("frame %lld: ", runner_.frames_run()) + what;
}

void Monkey::check_frame() {
    eng::Engine& engine = runner_.app().engine();
    eng::Director& director = engine.director();
    if (!director.running_scene()) return fail("no scene runs");
    if (director.transition_active() != (director.leaving_scene() != nullptr))
        return fail("a scene is left without a transition, or a transition has no scene to leave");
    if (!director.transition_active() && !engine.dispatcher().enabled()) {
        // Only the drive-off keeps input off outside a transition.
        const eng::Node* screen = screen_of(director.running_scene());
        const bool driving_off = screen && std::string(screen->class_name()) == "Dress_up" &&
                                 screen->is_scheduled("moveto_levelscreen");
        if (!driving_off) return fail("input is off with no transition and no drive-off");
    }
    eng::KeyValueStore& store = engine.raw_store();
    const int reached = store.get_int(keys::kCarLevel);
    if (reached < 1 || reached > 9) return fail(eng::format("\"car_level\" is %d", reached));
    if (reached < last_car_level_)
        return fail(eng::format("\"car_level\" went down from %d to %d", last_car_level_, reached));
    // Starts at 0, below the lowest level allowed, so the first frame checked cannot count as
    // going down.
    last_car_level_ = reached;
    // Car numbers index the array directly, so its eight places cover 2 to 7 and the first two
    // stay unused. A car may go from locked to unlocked, never back.
    for (int car = 2; car <= 7; ++car) {
        const bool unlocked = store.get_bool(keys::unlock_key(car));
        if (unlocked_[car] && !unlocked) return fail(eng::format("car %d was locked again", car));
        unlocked_[car] = unlocked;
    }
}

}  // namespace desktop
