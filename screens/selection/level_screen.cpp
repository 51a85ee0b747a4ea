#include "screens/selection/level_screen.h"

#include "app/design.h"
#include "bridge/admob_helper.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "layout/layout.h"
#include "screens/drive/walk_car.h"
#include "screens/front/main_screen.h"
#include "screens/selection/setting_playarea.h"
#include "screens/shared/car_table.h"
#include "screens/shared/settings_panel.h"
#include "state/game_state.h"

namespace {

// How a locked car is opened: the host's advert it asks for, and whether its lock badge goes
// before the advert shows or once the car is open. The game was made so: cars 2 and 7 ask for
// a rewarded video and the others a full-screen advert, and car 7's badge alone goes first.
enum class Advert { None, RewardedVideo, FullScreen };
enum class BadgeGoes { Never, BeforeTheAdvert, OnceOpen };

// Where each car's lock badge stands on the strip, and how the car opens.
struct CarPage {
    eng::Vec2 badge;
    Advert advert;
    BadgeGoes badge_goes;
};

// Car 1's badge lies outside every page; cars 1 and 8 are never locked.
constexpr CarPage kCarPages[kLastCar + 1] = {
    {},
    {{-512, 384}, Advert::None, BadgeGoes::Never},
    {{1536, 384}, Advert::RewardedVideo, BadgeGoes::OnceOpen},
    {{2560, 384}, Advert::FullScreen, BadgeGoes::OnceOpen},
    {{3584, 384}, Advert::FullScreen, BadgeGoes::OnceOpen},
    {{4608, 384}, Advert::FullScreen, BadgeGoes::OnceOpen},
    {{5632, 384}, Advert::FullScreen, BadgeGoes::OnceOpen},
    {{6656, 384}, Advert::RewardedVideo, BadgeGoes::BeforeTheAdvert},
    {{7680, 384}, Advert::None, BadgeGoes::Never},
};

// The bottom-left corner of the strip's page that holds `car`, where the car's pictures are
// placed from (the body at layout::kSelectionCar, the dust where the car's row says).
constexpr eng::Vec2 page_corner(int car) {
    return {kDesignSize.width * selection::page_of_car(car), 0};
}

struct PromoPage {
    const char* picture;
    eng::Vec2 position;
    void (*link)();
};

// The promotion pages follow the cars' pages.
constexpr int kPromos = selection::kPromotionPages;

const PromoPage kPromoPages[kPromos + 1] = {
    {},
    {"2car.png", {8704, 384}, AdmobHelper::game1_link},
    {"easteregg.png", {9728, 384}, AdmobHelper::game2_link},
    {"car.png", {10752, 384}, AdmobHelper::game3_link},
    {"easterjigsaw.png", {11776, 384}, AdmobHelper::game4_link},
};

// Pages are numbered from 0: one a car, then the promotions.
constexpr int kLastPage = selection::kPages - 1;
constexpr int kDimmed = 150;
// Where an unlocked car's badge is put away.
constexpr eng::Vec2 kBadgeAway{2000, 2000};

eng::KeyValueStore& store() {
    return eng::Engine::require().store();
}

eng::ActionPtr arrow_pulse() {
    return eng::sequence(eng::scale_to(0.5, 1.1), eng::scale_to(0.5, 1.0));
}

}  // namespace

// ---- building ------------------------------------------------------------------------------

bool LevelScreen::init() {
    if (!Screen::init()) return false;
    AdmobHelper::showAdFullScreen();
    add_settings_panel();
    set_anchor_point({0.5, 1.0});
    Enable_Keyback();
    wire_touch();
    visible_size = eng::Engine::require().director().visible_size();
    build_buttons();
    build_strip();
    schedule("lock_open", [this](float dt) { lock_open(dt); });
    start_view_scale_polling(0.0, 0.0);
    apply_stored_locks();
    return true;
}

void LevelScreen::add_settings_panel() {
    std::unique_ptr<Setting_Playarea> panel = Setting_Playarea::create();
    if (!panel) return;
    Setting_panel = panel.get();
    // After the panel's own build, which set its default direction.
    setting_panel_open_mode = Setting_Playarea::kFansOutInItsHosts;
    panel->set_position(layout::kPlayAreaPanelInSelection);
    add_child(std::move(panel), 100);
}

void LevelScreen::build_buttons() {
    background = add_child(eng::Sprite::create("level_screen_bg.png"), 0);
    background->set_position({visible_size.width / 2, visible_size.height / 2});
    background->set_scale(1.3);

    home_btn = add_child(eng::Sprite::create("Setting_Home.png"), 100);
    home_btn->set_position(layout::kSelectionHome);
    home_btn->run_action(
        eng::repeat_forever(eng::sequence(eng::scale_to(0.7, 1.1), eng::scale_to(0.7, 1.0))));

    next_btn = add_child(eng::Sprite::create("next_level.png"), 100);
    next_btn->set_position(layout::kSelectionNextArrow);
    next_btn->set_opacity(255);

    prev_btn = add_child(eng::Sprite::create("prev_level.png"), 100);
    prev_btn->set_position(layout::kSelectionPreviousArrow);
    prev_btn->set_opacity(kDimmed);
}

void LevelScreen::build_strip() {
    car_strip = add_child(eng::ColorLayer::create({0, 0, 0}, 0, {11264, 786}), 10);
    car_strip->set_position({0, 0});
    const int reached = reached_car_level(store());
    for (int n = kFirstCar; n <= kLastCar; ++n) {
        // The same picture as the drive-in's and the wash's.
        car_pic[n] = car_strip->add_child(eng::Sprite::create(cars::row(n).body), 10);
        car_pic[n]->set_opacity(kDimmed);
        dust_pic[n] =
            car_strip->add_child(eng::Sprite::create(eng::format("dust_car_%d.png", n)), 10);
        if (reached >= n) car_pic[n]->set_opacity(255);
        getfree_pic[n] = car_strip->add_child(eng::Sprite::create("Getfree.png"), 100);
    }
    for (int n = kFirstCar; n <= kLastCar; ++n) {
        car_pic[n]->set_position(page_corner(n) + layout::kSelectionCar);
        dust_pic[n]->set_position(page_corner(n) + cars::row(n).selection_dust_pos);
        getfree_pic[n]->set_position(kCarPages[n].badge);
    }
    // The last car is never locked, so it shows no lock.
    getfree_pic[kLastCar]->set_visible(false);
    for (int k = 1; k <= kPromos; ++k) {
        promo_pic[k] = car_strip->add_child(eng::Sprite::create(kPromoPages[k].picture), 0);
        promo_pic[k]->set_position(kPromoPages[k].position);
    }
}

// ---- locks ---------------------------------------------------------------------------------

bool is_car_locked(int car) {
    const char* key = keys::unlock_key(car);
    return key && !store().get_bool(key);
}

void request_unlock(LevelScreen& screen, int car) {
    const char* key = keys::unlock_key(car);
    if (!key) return;
    eng::log("videos%d", car);
    const CarPage& page = kCarPages[car];
    if (page.badge_goes == BadgeGoes::BeforeTheAdvert) screen.getfree_pic[car]->set_visible(false);
    if (page.advert == Advert::RewardedVideo) {
        AdmobHelper::showVideo();
    } else {
        AdmobHelper::AppLovin_FullAd();
    }
    store().set_bool(key, true);
    store().flush();
    if (page.badge_goes == BadgeGoes::OnceOpen) screen.getfree_pic[car]->set_visible(false);
    *free_car_video_flag(car) = 1;
}

void LevelScreen::put_badge_away(int car) {
    getfree_pic[car]->set_position(kBadgeAway);
    getfree_pic[car]->set_visible(false);
}

void LevelScreen::apply_stored_locks() {
    for (int n = kFirstLockableCar; n <= kLastLockableCar; ++n)
        if (store().get_bool(keys::unlock_key(n))) put_badge_away(n);
}

void LevelScreen::lock_open(float) {
    // Reads stop at the first unlocked car; the others were put away when built or unlocked.
    for (int n = kFirstLockableCar; n <= kLastLockableCar; ++n) {
        if (!store().get_bool(keys::unlock_key(n))) continue;
        put_badge_away(n);
        return;
    }
}

// ---- touches -------------------------------------------------------------------------------

bool LevelScreen::on_touch_began(const eng::Touch& touch) {
    store_touch_point(touch);
    if (home_btn->bounding_box().contains_point(touch_point)) {
        play_tap();
        eng::Engine::require().director().replace_scene(&MainScreen::createScene,
                                                        eng::Transition::FlipAngular, 1.0);
    } else if (try_arrows()) {
        return true;
    }
    if (std::optional<eng::Vec2> on_strip =
            car_strip->convert_to_node_space(convert_to_world_space(touch_point))) {
        touch_point = *on_strip;
        test_strip(*on_strip);
    }
    return true;
}

// An accepted arrow tap ends the touch.
bool LevelScreen::try_arrows() {
    if (prev_btn->bounding_box().contains_point(touch_point) && prev_btn->opacity() == 255) {
        play_tap();
        prev_btn->run_action(arrow_pulse());
        next_btn->set_opacity(255);
        slide(-1);
        if (page_index == 0) prev_btn->set_opacity(kDimmed);
        return true;
    }
    if (next_btn->bounding_box().contains_point(touch_point) && next_btn->opacity() == 255) {
        play_tap();
        next_btn->run_action(arrow_pulse());
        prev_btn->set_opacity(255);
        slide(+1);
        if (page_index == kLastPage) next_btn->set_opacity(kDimmed);
        return true;
    }
    return false;
}

void LevelScreen::slide(int pages) {
    page_index += pages;
    // Relative, so quick taps add up and the strip ends on the page the index names.
    car_strip->run_action(eng::ease_back_out(eng::move_by(0.5, {-kDesignSize.width * pages, 0})));
}

void LevelScreen::test_strip(eng::Vec2 strip_point) {
    for (int n = kFirstCar; n <= kLastCar; ++n) {
        if (!shows_reached(n) || !car_pic[n]->bounding_box().contains_point(strip_point)) continue;
        car_level = n;
        if (n != kFirstCar && is_car_locked(n)) {
            request_unlock(*this, n);
        } else {
            start_car();
        }
    }
    for (int k = 1; k <= kPromos; ++k) {
        if (!promo_pic[k]->bounding_box().contains_point(strip_point)) continue;
        play_tap();
        kPromoPages[k].link();
    }
}

void LevelScreen::start_car() {
    play_effect_once("Particle_sound.mp3");
    auto shine = eng::ParticleSystem::create("toolSuccessShine.plist");
    shine->set_position({512, 384});
    shine_particle = add_child(std::move(shine), 500);
    // A start within the second of another adds no second change of scene.
    schedule_once(
        "trsnsition", [this](float dt) { trsnsition(dt); }, 1.0);
}

void LevelScreen::trsnsition(float) {
    eng::Engine::require().director().replace_scene(&Walk_car::createScene,
                                                    eng::Transition::FadeDownTiles, 1.0);
}

void LevelScreen::on_key_released(eng::KeyCode key) {
    if (key != eng::KeyCode::Back) return;
    set_input_enabled(false);
    eng::Engine::require().director().replace_scene(&MainScreen::createScene, eng::Transition::Fade,
                                                    1.0);
}

// ---- what the screen shows -------------------------------------------------------------------

bool LevelScreen::shows_reached(int car) const {
    return car_pic[car]->opacity() == 255;
}

bool LevelScreen::car_starting() const {
    return is_scheduled("trsnsition");
}

std::vector<int> LevelScreen::reached_cars() const {
    std::vector<int> reached;
    for (int n = kFirstCar; n <= kLastCar; ++n)
        if (shows_reached(n)) reached.push_back(n);
    return reached;
}

int LevelScreen::page() const {
    return page_index;
}

bool LevelScreen::sliding() const {
    return car_strip->running_action_count() > 0;
}

eng::Vec2 LevelScreen::car_on_screen(int car) const {
    return centre_on_screen(*car_pic[car]);
}

eng::Vec2 LevelScreen::next_arrow() const {
    return centre_on_screen(*next_btn);
}

eng::Vec2 LevelScreen::previous_arrow() const {
    return centre_on_screen(*prev_btn);
}
