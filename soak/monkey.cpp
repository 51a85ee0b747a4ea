#include "soak/monkey.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "app/design.h"
#include "app/scene_graph.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/dispatcher.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/services/store.h"
#include "screens/front/title_view.h"
#include "screens/selection/selection_view.h"
#include "screens/wash/wash_view.h"
#include "state/game_state.h"

namespace soak {

namespace {

// Out of 100 events, how many the player who knows the game makes; the rest are random, so
// the soak still goes where no player would.
constexpr int kPurposefulPercent = 40;
// What the player does while the game plays by itself (a transition, the loading screen, the
// drive-in, the drive-off): lets half a second pass.
constexpr const char* kLetTimePass = "frames 30";
// A wash stroke moves at most this far between two frames, well under half the 100-unit width
// of a tool's stroke, so it sweeps over every spot it passes.
constexpr double kStrokeStep = 40;

// Points are written to a hundredth of a design unit: far finer than any picture, and the
// text is the same on every build even where the last bit of a computed position is not.
std::string point_text(eng::Vec2 p) {
    return eng::format("%.2f %.2f", p.x, p.y);
}

// The one screen layer of a scene.
const eng::Node* screen_of(const eng::Scene* scene) {
    return scene ? scene->screen() : nullptr;
}

bool inside_design_space(eng::Vec2 p) {
    return p.x >= 0 && p.x <= kDesignSize.width && p.y >= 0 && p.y <= kDesignSize.height;
}

void collect_targets(const eng::Node& node, std::vector<eng::Vec2>* out) {
    if (!node.visible()) return;
    const bool pickable =
        node.type() == eng::NodeType::Sprite || node.type() == eng::NodeType::ImageButton;
    const eng::Size size = node.content_size();
    if (pickable && size.width > 0 && size.height > 0 && node.opacity() > 0) {
        const eng::Vec2 centre = centre_on_screen(node);
        if (inside_design_space(centre)) out->push_back(centre);
    }
    for (const eng::Node* child : node.children_in_draw_order()) collect_targets(*child, out);
}

// A tap where a screen's view says something is; a point outside the design space is one no
// finger reaches.
std::string tap_at(eng::Vec2 at) {
    if (!inside_design_space(at)) return kLetTimePass;
    return "tap " + point_text(at);
}

double length_of(const std::vector<eng::Vec2>& path) {
    double total = 0;
    for (size_t i = 1; i < path.size(); ++i)
        total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return total;
}

// One drag that picks the tool up where it rests and takes it over every spot still waiting
// for it, in the order of the car's spots.
std::string wash_stroke(const wash::ToolTurn& turn) {
    std::vector<eng::Vec2> path = {turn.pick_up};
    // A finger is on the screen: under a view scale other than 1 the layer's point is elsewhere.
    for (const wash::ToolTurn::Aim& aim : turn.spots) path.push_back(aim.on_screen);
    if (path.size() < 2) path.push_back(path.front());
    // A drag of S seconds makes round(60 S) moves; S is written to a hundredth.
    const double moves = std::max(1.0, std::ceil(length_of(path) / kStrokeStep));
    std::string line = eng::format("drag %.2f", std::ceil(moves * 100 / 60) / 100);
    for (const eng::Vec2& p : path) line += " " + point_text(p);
    return line;
}

bool write_text_file(const std::string& path, const std::string& text, std::string* why) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        *why = std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
              std::fflush(out) == 0 && !std::ferror(out);
    if (!ok) *why = errno ? std::strerror(errno) : "a write failed";
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        *why = std::strerror(errno);
    }
    return ok;
}

}  // namespace

std::uint64_t SoakRandom::below(std::uint64_t n) {
    // 2^64 mod n values at the top of the engine's range would make the low results likelier:
    // draw again when one comes.
    const std::uint64_t rejected = (std::numeric_limits<std::uint64_t>::max() - n + 1) % n;
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - rejected;
    std::uint64_t x = engine_();
    while (x > limit) x = engine_();
    return x % n;
}

std::string describe(const MonkeyCoverage& c) {
    std::string scenes;
    for (const auto& [scene_class, count] : c.scenes_entered)
        scenes += (scenes.empty() ? "" : ", ") + scene_class + " " + std::to_string(count);
    return eng::format(
        "scenes entered %s; washes completed %ld; cars unlocked %d; drive-offs %ld; "
        "\"car_level\" %d",
        scenes.c_str(), c.washes_completed, c.cars_unlocked, c.drive_offs, c.car_level);
}

Monkey::Monkey(runner::Runner& runner, unsigned long seed)
    : runner_(runner), seed_(seed), random_(seed) {
    // The game's screens in the order of its loop, as the game names them.
    for (const scenes::ScreenChanges& screen : scenes::scene_graph().loop)
        coverage_.scenes_entered.push_back({screen.screen, 0});
    eng::Engine& engine = runner_.app().engine();
    // The first scene was entered at launch, before the soak was told of anything.
    const eng::Director& director = engine.director();
    if (!director.transition_active())
        if (const eng::Node* screen = screen_of(director.running_scene()))
            count_entered(screen->class_name());
    for (int car = kFirstLockableCar; car <= kLastLockableCar; ++car)
        unlocked_[car] = engine.raw_store().get_bool(keys::unlock_key(car));
    runner_.loop().add_reader(this);
}

Monkey::~Monkey() {
    // The runner and its game may outlive the monkey, and its frames go on.
    runner_.loop().remove_reader(this);
}

std::vector<eng::Vec2> Monkey::visible_targets() const {
    std::vector<eng::Vec2> targets;
    if (const eng::Scene* scene = runner_.app().engine().director().running_scene())
        collect_targets(*scene, &targets);
    return targets;
}

std::string Monkey::random_point() {
    const double x = static_cast<double>(random_.below(102400)) / 100;
    const double y = static_cast<double>(random_.below(76800)) / 100;
    return point_text({x, y});
}

// Half the touches go where something is drawn, so the game really moves through its screens.
std::string Monkey::aimed_point() {
    const std::vector<eng::Vec2> targets = visible_targets();
    if (targets.empty() || random_.below(2) == 0) return random_point();
    return point_text(targets[random_.below(targets.size())]);
}

std::string Monkey::next_event() {
    if (random_.below(100) < kPurposefulPercent) return purposeful_event();
    return random_event();
}

std::string Monkey::random_event() {
    const auto roll = random_.below(100);
    if (roll < 35) return "tap " + aimed_point();
    if (roll < 47) {
        // 0.05 to 1.20 s.
        std::string line =
            eng::format("drag %.2f ", static_cast<double>(5 + random_.below(116)) / 100) +
            aimed_point();
        for (auto i = 1 + random_.below(3); i > 0; --i) line += " " + aimed_point();
        return line;
    }
    if (roll < 52) return "back";
    if (roll < 54) return "background";
    if (roll < 56) return "foreground";
    if (roll < 58) return "reward";
    if (roll < 59) {
        static constexpr const char* kScales[] = {"1", "0.9", "0.8", "1"};
        return std::string("host-scale ") + kScales[random_.below(4)];
    }
    return "frames " + std::to_string(1 + random_.below(120));
}

std::string Monkey::purposeful_event() {
    eng::Engine& engine = runner_.app().engine();
    const eng::Director& director = engine.director();
    if (director.transition_active() || !engine.dispatcher().enabled()) return kLetTimePass;
    // Each screen the player plays offers a view of what it shows.
    const eng::Node* screen = screen_of(director.running_scene());
    if (const auto* title_view = dynamic_cast<const title::TitleView*>(screen))
        return tap_at(title_view->play_on_screen());
    if (const auto* selection_view = dynamic_cast<const selection::SelectionView*>(screen))
        return play_car_selection(*selection_view);
    if (const auto* wash_view = dynamic_cast<const wash::WashView*>(screen))
        return play_wash(*wash_view);
    // The loading screen and the drive-in move on by themselves.
    return kLetTimePass;
}

std::string Monkey::play_car_selection(const selection::SelectionView& screen) {
    if (screen.car_starting()) return kLetTimePass;
    if (wanted_car_chosen_at_ != scenes_entered_) {
        // Half the visits go for the furthest car reached, so the game moves on; the others
        // for any car reached, so early cars are washed again too.
        const std::vector<int> reached = screen.reached_cars();
        if (reached.empty()) return kLetTimePass;
        wanted_car_ =
            random_.below(2) == 0 ? reached.back() : reached[random_.below(reached.size())];
        wanted_car_chosen_at_ = scenes_entered_;
    }
    const int page = selection::page_of_car(wanted_car_);
    if (screen.page() < page) return tap_at(screen.next_arrow());
    if (screen.page() > page) return tap_at(screen.previous_arrow());
    // Wait for the strip to settle: the finger goes where the car stands still. A locked car
    // takes two taps: the first asks for the advert and unlocks it.
    if (screen.sliding()) return "frames 10";
    return tap_at(screen.car_on_screen(wanted_car_));
}

std::string Monkey::play_wash(const wash::WashView& screen) {
    if (screen.leaving()) return kLetTimePass;
    if (const std::optional<wash::ToolTurn> turn = screen.tool_turn()) return wash_stroke(*turn);
    // Washed: now and then a decoration, else Next.
    const std::vector<eng::Vec2> items = screen.drawer_items();
    if (!items.empty()) return tap_at(items[random_.below(items.size())]);
    if (random_.below(4) == 0) {
        const std::vector<std::optional<eng::Vec2>> categories = screen.category_buttons();
        const std::optional<eng::Vec2>& category = categories[random_.below(categories.size())];
        return category ? tap_at(*category) : kLetTimePass;
    }
    if (const std::optional<eng::Vec2> next = screen.next_on_screen()) return tap_at(*next);
    return kLetTimePass;
}

MonkeyReport Monkey::run(long events) {
    MonkeyReport report;
    bool in_background = false;
    for (long i = 0; i < events && !violated_ && !runner_.finished(); ++i) {
        std::string line = next_event();
        // A phone in the background gets no touches: come back first.
        if (in_background && line != "background" && line.rfind("frames", 0) != 0)
            line = "foreground";
        if (line == "background") in_background = true;
        if (line == "foreground") in_background = false;
        std::istringstream in(line);
        runner::ScriptError error;
        const auto parsed = runner::parse_script(in, &error);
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
    coverage_.car_level = runner_.app().engine().raw_store().get_int(keys::kCarLevel);
    report.coverage = coverage_;
    if (violated_) write_failure_script(&report);
    return report;
}

void Monkey::write_failure_script(MonkeyReport* report) const {
    report->script_path = eng::format("monkey-failure-seed%lu.script", seed_);
    // The first line is read back with the rest: one line, within a line's bound. Every other
    // line was read back as it was made.
    std::string first =
        "# carwash --headless --monkey, seed " + std::to_string(seed_) + ": " + violation_;
    std::replace(first.begin(), first.end(), '\n', ' ');
    if (first.size() > runner::kLongestScriptLine) first.resize(runner::kLongestScriptLine);
    std::string text = first + "\n";
    for (const std::string& line : script_) text += line + "\n";
    report->script_written = write_text_file(report->script_path, text, &report->script_error);
}

void Monkey::fail(const std::string& what) {
    if (violated_) return;
    violated_ = true;
    violation_ = eng::format("frame %lld: ", runner_.frames_run()) + what;
}

void Monkey::count_entered(const std::string& scene_class) {
    ++scenes_entered_;
    for (auto& [known, count] : coverage_.scenes_entered) {
        if (known == scene_class) {
            ++count;
            return;
        }
    }
    coverage_.scenes_entered.push_back({scene_class, 1});
}

void Monkey::read(std::int64_t, const std::vector<eng::GameEvent>& events) {
    for (const eng::GameEvent& event : events) observe(event);
}

void Monkey::observe(const eng::GameEvent& event) {
    if (const auto* missing = std::get_if<eng::AssetMissing>(&event))
        return fail("a missing asset: " + missing->name);
    const eng::Node* screen = screen_of(runner_.app().engine().director().running_scene());
    const bool washing = dynamic_cast<const wash::WashView*>(screen) != nullptr;
    if (const auto* entered = std::get_if<eng::SceneEntered>(&event)) {
        // A wash scene's input comes on as it is entered: no wash can end before.
        if (washing) washed_in_this_scene_ = false;
        return count_entered(entered->screen);
    }
    // The wash writes the progress key when it completes; nothing else writes it after launch.
    const auto* write = std::get_if<eng::StoreWrite>(&event);
    if (write && write->key == keys::kCarLevel && washing) {
        if (washed_in_this_scene_) return fail("one wash completed twice");
        washed_in_this_scene_ = true;
        ++coverage_.washes_completed;
    }
}

void Monkey::count_drive_off() {
    const auto* wash_view = dynamic_cast<const wash::WashView*>(
        screen_of(runner_.app().engine().director().running_scene()));
    const bool driving_off = wash_view && wash_view->driving_off();
    if (driving_off && !driving_off_) ++coverage_.drive_offs;
    driving_off_ = driving_off;
}

void Monkey::check_frame() {
    eng::Engine& engine = runner_.app().engine();
    eng::Director& director = engine.director();
    count_drive_off();
    if (!director.running_scene()) return fail("no scene runs");
    if (director.transition_active() != (director.leaving_scene() != nullptr))
        return fail("a scene is left without a transition, or a transition has no scene to leave");
    if (!director.transition_active() && !engine.dispatcher().enabled() && !driving_off_)
        // Only the drive-off keeps input off outside a transition.
        return fail("input is off with no transition and no drive-off");
    eng::KeyValueStore& store = engine.raw_store();
    // As car selection reads it: a store whose first launch was cut short still reaches car 1.
    const int reached = reached_car_level(store);
    if (reached < kFirstCar || reached > wash::kMostProgress)
        return fail(eng::format("\"car_level\" is %d", reached));
    if (reached < last_car_level_)
        return fail(eng::format("\"car_level\" went down from %d to %d", last_car_level_, reached));
    last_car_level_ = reached;
    for (int car = kFirstLockableCar; car <= kLastLockableCar; ++car) {
        const bool unlocked = store.get_bool(keys::unlock_key(car));
        if (unlocked_[car] && !unlocked) return fail(eng::format("car %d was locked again", car));
        if (unlocked && !unlocked_[car]) ++coverage_.cars_unlocked;
        unlocked_[car] = unlocked;
    }
}

}  // namespace soak
