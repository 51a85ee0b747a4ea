/*
 * Builds the animated picture, then lets three independent things run: a ten-second timer that
 * fades to the main screen, one network probe, and the polling of the view scale. All motion is
 * handed to endless or one-time actions while the sprites are built. The probe's answer does not
 * decide when the scene changes; at most it applies a view scale that is already known. The
 * request id is zeroed by the answer, and a request still open when the screen goes is cancelled
 * by the destructor.
 */
#include "screens/front/loading_screen.h"

#include <string>
#include <vector>

#include "app/design.h"
#include "bridge/admob_helper.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "screens/front/main_screen.h"
#include "state/game_state.h"

namespace {

// Counts from 1: "boy%d.png" with 10 gives boy1.png to boy10.png, and a count of 0 gives an empty
// list.
std::vector<std::string> numbered(const char* format, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(eng::format(format, i));
    return names;
}

// A sprite that drifts to `to`, vanishes, jumps back to `from` and shows again, for ever.
eng::ActionPtr drift(double seconds, eng::Vec2 to, eng::Vec2 from) {
    // The 0.1-second trip back runs while the sprite is hidden, so it is not seen flying
    // backwards. The first pass starts wherever the sprite was placed; `from` matters from the
    // second pass on.
    return eng::repeat_forever(eng::sequence(eng::move_to(seconds, to), eng::hide(),
                                             eng::move_to(0.1, from), eng::show()));
}

eng::ActionPtr sway(double first, double second) {
    return eng::repeat_forever(
        eng::sequence(eng::rotate_to(1.0, first), eng::rotate_to(1.0, second)));
}

eng::ActionPtr frames_forever(const char* format, int count, double seconds_per_frame) {
    return eng::repeat_forever(eng::animate(numbered(format, count), seconds_per_frame));
}

// The probe address: the command line's, else the build's.
std::string probe_url() {
    const std::string given = eng::Engine::require().setting("probe-url");
    return given.empty() ? CARWASH_PROBE_URL : given;
}

}  // namespace

// A zero id means no request is waiting, and without a running engine there is no client to cancel
// it with.
Loading_Screen::~Loading_Screen() {
    // The answer may come after the fade; it must not find this screen gone.
    if (probe_request_)
        if (eng::Engine* e = eng::Engine::current()) e->http().cancel(probe_request_);
}

bool Loading_Screen::init() {
    if (!Screen::init()) return false;
    set_input_enabled(true);
    set_keypad_enabled(true);
    const eng::Size window = eng::Engine::require().director().window_size();
    W = window.width;
    H = window.height;
    // Held upright, the design's sides swap.
    if (W > H) {
        sx = W / kDesignSize.width;
        sy = H / kDesignSize.height;
    } else {
        // An upright window of 768 x 1024 gives 768 / 768 and 1024 / 1024, so both factors are 1.
        sx = W / kDesignSize.height;
        sy = H / kDesignSize.width;
    }
    build_sprites();
    schedule_once(
        "Replace_scene", [this](float dt) { Replace_scene(dt); }, 10.0);
    wire_touch(false);
    probe_network();
    start_view_scale_polling(5.0, 1.0);
    return true;
}

eng::Vec2 Loading_Screen::place(double x, double y) const {
    // Positions are fractions of an upright 768 x 1024 picture, whichever way the window is held:
    // (384, 512) is the centre of any window.
    return {x * W / kDesignSize.height, y * H / kDesignSize.width};
}

eng::Sprite* Loading_Screen::add_sprite(const char* picture, double x, double y) {
    eng::Sprite* sprite = add_child(eng::Sprite::create(picture), 0);
    sprite->set_position(place(x, y));
    sprite->set_scale_x(sx);
    sprite->set_scale_y(sy);
    return sprite;
}

void Loading_Screen::build_sprites() {
    background = add_sprite("Loading_Background.png", 384, 512);

    cloud[1] = add_sprite("Cloud-1.png", 1000, 680);
    cloud[1]->run_action(drift(12, place(-200, 680), place(1000, 680)));
    cloud[2] = add_sprite("Cloud-2.png", -384, 830);
    cloud[2]->run_action(drift(12, place(850, 830), place(-384, 830)));
    cloud[3] = add_sprite("Cloud-3.png", 1000, 950);
    cloud[3]->run_action(drift(12, place(-200, 950), place(1000, 950)));

    // Trees sway from their base.
    tree[1] = add_sprite("Tree-1.png", 252.216034, 108.498505);
    tree[1]->set_anchor_point({0.5, 0});
    tree[1]->run_action(sway(-2, 2));
    tree[2] = add_sprite("Tree-2.png", 396.978241, 135.454239);
    tree[2]->set_anchor_point({0.5, 0});
    tree[2]->run_action(sway(2, -2));
    tree[3] = add_sprite("Tree-3.png", 528.761841, 133.45752);
    tree[3]->set_anchor_point({0.5, 0});
    tree[3]->run_action(sway(-2, 2));

    bird[1] = add_sprite("Bird-1.png", -30, 650.772095);
    // The flight and the picture frames are separate endless actions on one sprite. This bird's
    // first flight leaves from x = -30, the later ones from x = -210.
    bird[1]->run_action(drift(5, place(770, 940), place(-210, 650)));
    bird[1]->run_action(frames_forever("Bird-%d.png", 5, 0.2));
    bird[2] = add_sprite("Bird-1.png", -120, 700.772095);
    bird[2]->run_action(drift(5.5, place(770, 740), place(-30, 650)));
    bird[2]->run_action(frames_forever("Bird-%d.png", 5, 0.2));
    bird[3] = add_sprite("Bird-1.png", -210, 500.772095);
    bird[3]->run_action(drift(6, place(770, 840), place(-120, 650)));
    bird[3]->run_action(frames_forever("Bird-%d.png", 5, 0.2));

    title = add_sprite("Loding_Salon_Title.png", 384, 1500);
    // The title starts above the top edge (1500 of 1024), waits two seconds, then drops to 800 in
    // two more, swaying all the while.
    title->run_action(eng::sequence(eng::delay(2), eng::move_to(2, place(384, 800))));
    title->run_action(sway(5, -5));

    loading = add_sprite("Loading-1.png", 384, 480);
    // Scale 0 replaces what add_sprite() set, so the picture stays unseen for three seconds, then
    // grows to the mean of sx and sy over the next three.
    loading->set_scale_x(sx * 0);
    loading->set_scale_y(sy * 0);
    loading->run_action(eng::sequence(eng::delay(3), eng::scale_to(3, (sx + sy) / 2)));
    loading->run_action(frames_forever("Loading-%d.png", 4, 0.5));

    boy = add_sprite("boy1.png", 800, 175.552643);
    boy->run_action(eng::move_to(2, place(642.574829, 230.552643)));
    boy->run_action(frames_forever("boy%d.png", 10, 0.5));

    girl = add_sprite("girl1.png", -200, 175.552643);
    girl->run_action(eng::sequence(eng::delay(2), eng::move_to(2, place(135.414459, 230.552643))));
    girl->run_action(frames_forever("girl%d.png", 10, 0.5));
}

void Loading_Screen::probe_network() {
    eng::HttpClient& client = eng::Engine::require().http();
    // The callback holds a weak handle, so an answer that finds the screen destroyed does nothing.
    eng::Weak<Loading_Screen> self = weak<Loading_Screen>();
    probe_request_ = client.get(probe_url(), [self, &client](const eng::HttpResponse* response) {
        if (Loading_Screen* screen = self.get()) {
            // Cleared first, so that the destructor does not try to cancel a request already
            // answered.
            screen->probe_request_ = 0;
            screen->onHttpRequestCompleted(client, response);
        }
    });
}

void Loading_Screen::onHttpRequestCompleted(eng::HttpClient&, const eng::HttpResponse* response) {
    // A null response counts as a failure. Failure is only logged: the timer still moves on to the
    // main screen.
    if (!response || !response->succeeded()) {
        eng::log("No internet connection");
        return;
    }
    eng::log("Internet available");
    if (scale_view == 1.0f) return;
    // The factor is already known: apply it now rather than after the polling's delay.
    use_known_view_scale();
}

bool Loading_Screen::on_touch_began(const eng::Touch&) {
    return true;
}

void Loading_Screen::on_touch_moved(const eng::Touch&) {}

void Loading_Screen::on_touch_ended(const eng::Touch& touch) {
    eng::log("x= %f  y = %f", touch.location.x, touch.location.y);
}

void Loading_Screen::on_key_released(eng::KeyCode key) {
    if (key != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    AdmobHelper::exitDialog();
}

void Loading_Screen::Replace_scene(float) {
    // Runs once, ten seconds after init, whatever the probe answered.
    eng::Engine::require().director().replace_scene(&MainScreen::createScene, eng::Transition::Fade,
                                                    1.0);
}
