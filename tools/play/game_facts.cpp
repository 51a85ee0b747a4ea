/*
 * Writes the game's own constants and tables out as one JSON object: the order of the scenes, the
 * range of cars, the store keys and the points to tap on each screen. A few small writers turn
 * strings, points, lists and objects into JSON text, each section joins such pieces, and
 * game_facts_json puts the sections together. Lists and objects insert their values as they stand,
 * so each value must already be valid JSON. The facts come from the game's headers and not from
 * copies, so a change there reaches this text by itself.
 */
#include "tools/play/game_facts.h"

#include <initializer_list>
#include <vector>

#include "app/scene_graph.h"
#include "engine/log.h"
#include "layout/layout.h"
#include "screens/front/main_screen.h"
#include "screens/selection/level_screen.h"
#include "screens/selection/selection_view.h"
#include "screens/shared/settings_panel.h"
#include "screens/wash/dress_up.h"
#include "screens/wash/wash_tables.h"
#include "screens/wash/wash_view.h"
#include "state/game_state.h"
#include "state/title_language.h"

namespace play {

namespace {

// Class names and store keys are plain words; a quote or a backslash would still be escaped.
std::string text(const char* s) {
    std::string out = "\"";
    for (const char* c = s; *c; ++c) {
        // Just these two are escaped. A line break or another control character would go through
        // as it is, which JSON does not allow, so the names passed in must have none.
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

std::string point(eng::Vec2 p) {
    // 17 significant digits are enough to read back exactly the same number, even a double.
    return eng::format("[%.17g, %.17g]", p.x, p.y);
}

std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    // A size above 1 means that something follows the opening bracket, so the first item gets no
    // comma and an empty list gives [].
    for (const std::string& item : items) out += (out.size() > 1 ? ", " : "") + item;
    return out + "]";
}

// An object from its "key": value pairs, written in their order.
std::string object(std::initializer_list<std::pair<std::string, std::string>> fields) {
    std::string out = "{";
    // Keys are quoted and escaped here, values are not: a string value has to come through text
    // first. Repeated keys are not noticed.
    for (const auto& [key, value] : fields)
        out += (out.size() > 1 ? ", " : "") + text(key.c_str()) + ": " + value;
    return out + "}";
}

std::string scenes_json() {
    const scenes::SceneGraph& graph = scenes::scene_graph();
    std::vector<std::string> loop;
    // Built by hand, because object takes a list of fields fixed in the code and these keys come
    // from the table. A row A that builds B and C adds "A" to loop and "A": ["B", "C"] to next.
    std::string next = "{";
    for (const scenes::ScreenChanges& row : graph.loop) {
        loop.push_back(text(row.screen));
        std::vector<std::string> builds;
        for (const char* screen : row.builds) builds.push_back(text(screen));
        next += (next.size() > 1 ? ", " : "") + text(row.screen) + ": " + list(builds);
    }
    // The closing brace of next is added here, after its last row.
    return object({{"first", text(graph.first)}, {"loop", list(loop)}, {"next", next + "}"}});
}

std::string keys_json() {
    std::string unlocks = "{";
    // Both ends are included. JSON keys must be strings, so car 3 is written as "3".
    for (int car = kFirstLockableCar; car <= kLastLockableCar; ++car)
        unlocks += eng::format("%s\"%d\": ", unlocks.size() > 1 ? ", " : "", car) +
                   text(keys::unlock_key(car));
    return object({{"progress", text(keys::kCarLevel)},
                   {"title", text(keys::kSetLanguage)},
                   {"unlocks", unlocks + "}"}});
}

std::string title_taps() {
    return object({{"play", point(layout::kTitlePlay)},
                   {"languages", point(layout::kTitleLanguageButton)},
                   {"settings", point(MainScreen::settings_panel_button(SettingsPanel::kSettings))},
                   {"sound", point(MainScreen::settings_panel_button(SettingsPanel::kSound))}});
}

std::string language_popup_taps() {
    std::vector<std::string> languages;
    // Keeps the order of the table, so a reader finds a language by its position in the list.
    for (eng::Vec2 button : layout::kLanguageButtons) languages.push_back(point(button));
    return object({{"languages", list(languages)}, {"close", point(layout::kLanguageClose)}});
}

std::string selection_taps() {
    return object({
        {"car", point(layout::kSelectionCar)},
        {"next", point(layout::kSelectionNextArrow)},
        {"previous", point(layout::kSelectionPreviousArrow)},
        {"home", point(layout::kSelectionHome)},
        {"settings", point(LevelScreen::settings_panel_button(SettingsPanel::kSettings))},
        {"sound", point(LevelScreen::settings_panel_button(SettingsPanel::kSound))},
    });
}

std::string wash_taps() {
    std::vector<std::string> categories, drawer;
    // Counts from the first category to the last, so the constants between them must stay
    // consecutive. The first entry of the list is kTyres.
    for (int c = wash::kTyres; c <= wash::kColours; ++c)
        categories.push_back(point(wash::kStandSlots[wash::category_button(c)].button_pos));
    // Items count from 1 but the JSON list from 0: item 1 is entry 0.
    for (int item = 1; item <= wash::kItems; ++item)
        drawer.push_back(point(wash::drawer_item_pos(item)));
    return object({
        {"categories", list(categories)},
        {"drawer", list(drawer)},
        {"settings", point(Dress_up::settings_panel_button(SettingsPanel::kSettings))},
        {"sound", point(Dress_up::settings_panel_button(SettingsPanel::kSound))},
        {"next", point(wash::kNextPos)},
    });
}

}  // namespace

// Counts and car numbers are written as bare JSON numbers, and a line break ends the text.
std::string game_facts_json() {
    return object({
               {"scenes", scenes_json()},
               {"cars", object({{"first", std::to_string(kFirstCar)},
                                {"last", std::to_string(kLastCar)},
                                {"firstLockable", std::to_string(kFirstLockableCar)},
                                {"lastLockable", std::to_string(kLastLockableCar)}})},
               {"titles", std::to_string(kTitles)},
               {"selectionPages", std::to_string(selection::kPages)},
               {"keys", keys_json()},
               {"taps", object({{"title", title_taps()},
                                {"languagePopup", language_popup_taps()},
                                {"selection", selection_taps()},
                                {"wash", wash_taps()}})},
           }) +
           "\n";
}

}  // namespace play
