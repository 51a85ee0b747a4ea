#pragma once
// State that outlives one screen: the process-wide variables the screens and the host bridge
// share, the texts of the keys kept in the store, and the game's rule for the host's view
// scale. It lies below the bridge and the screens and sees nothing of either.

namespace eng {
class KeyValueStore;
}

class Setting_Playarea;

// ---- the cars --------------------------------------------------------------------------------

// Cars are numbered from the first to the last; tables by car keep index 0 empty.
constexpr int kFirstCar = 1;
constexpr int kLastCar = 8;
// The cars that carry a lock until an advert opens them; the first and the last never do.
constexpr int kFirstLockableCar = 2;
constexpr int kLastLockableCar = 7;

constexpr bool is_car(int n) {
    return n >= kFirstCar && n <= kLastCar;
}
constexpr bool is_lockable_car(int n) {
    return n >= kFirstLockableCar && n <= kLastLockableCar;
}

// ---- process-wide variables (start values as at load; never reset by a scene change) --------

// The car being played, kFirstCar..kLastCar; set by car selection.
extern int car_level;
// The host's vertical play-area factor; 1.0 until the host reports another value.
extern float scale_view;
// The factors the game takes from the host: more than 0 (0 or less would fold the screen away
// or turn it over) and at most 4 (a banner's room below leaves a phone's answer under 1; four
// times the window's height is past any phone's shape against the 4:3 design). Any other
// answer, or one that is not a number, says nothing a screen can use.
constexpr float kLargestViewScale = 4.0f;
bool usable_view_scale(float scale);
// Sound switched on. Lives in memory only: every launch starts with sound on.
extern bool Music;
// The direction the play-area settings panel fans out in (1..4).
extern int setting_panel_open_mode;
// Car selection's settings panel, while that screen runs; not an owner.
extern Setting_Playarea* Setting_panel;
// The dress-up screen's settings panel, while that screen runs; not an owner.
extern Setting_Playarea* Setting_Playarea_d;
// The store, held for a moment while the language popup writes the key of the same name.
extern eng::KeyValueStore* set_language;
// Index 0..10 of the language button touched last in this process.
extern int LanguageID;
// Pending rewards, one a lockable car: 1 once car N's video was asked for in this process;
// never reset.
extern int get_free_car2_video;
extern int get_free_car3_video;
extern int get_free_car4_video;
extern int get_free_car5_video;
extern int get_free_car6_video;
extern int get_free_car7_video;
// The class every host method is looked up in (slash-separated); a setting of the build.
extern const char* const AppActivityClassName;

// Puts every variable back to its start value, as a fresh process would have it (tests).
void reset_game_state();

// The pending-reward flag of a lockable car; null for any other car.
int* free_car_video_flag(int car);

// ---- persistent keys: the complete set -------------------------------------------------------

namespace keys {
// 1 once the first-run defaults have been written.
constexpr const char* kTemp = "temp";
// Progress: cars 1 up to this value are reached.
constexpr const char* kCarLevel = "car_level";
// The title language chosen in the popup, 1..11; 0 when none.
constexpr const char* kSetLanguage = "set_language";
// Lockable car N unlocked.
constexpr const char* kCarSelection2 = "carselection2";
constexpr const char* kCarSelection3 = "carselection3";
constexpr const char* kCarSelection4 = "carselection4";
constexpr const char* kCarSelection5 = "carselection5";
constexpr const char* kCarSelection6 = "carselection6";
constexpr const char* kCarSelection7 = "carselection7";

// The unlock key of a lockable car; null for cars that are never locked.
const char* unlock_key(int car);

// Every key of the game, with the type it is kept as: nothing else is ever written.
struct KeyOfTheGame {
    const char* key;
    bool is_bool;
};
constexpr KeyOfTheGame kAll[] = {
    {kTemp, false},         {kCarLevel, false},     {kSetLanguage, false},
    {kCarSelection2, true}, {kCarSelection3, true}, {kCarSelection4, true},
    {kCarSelection5, true}, {kCarSelection6, true}, {kCarSelection7, true},
};
}  // namespace keys

// Unless "temp" reads 1: writes it, then the first-run defaults of the keys that are absent or
// unreadable when each is written (a fresh store gets all of them).
void write_first_run_defaults(eng::KeyValueStore& store);

// The cars reached: 1 up to the stored "car_level". Car 1 always counts as reached, also when
// the key is missing, below 1 or not a whole number (a first launch cut short between "temp"
// and "car_level" must not leave a game with no car to play); the stored value itself is left
// as it is until the next write.
int reached_car_level(eng::KeyValueStore& store);
