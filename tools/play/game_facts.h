#pragma once
// What a tool outside C++ needs to play the game the way a player's finger does, as the game
// itself holds it: its scene graph, its cars, titles and pages, the store keys a test may set,
// and where the buttons such a tool taps stand on the screen.

#include <string>

namespace play {

// The facts as one JSON object (carwash-scripts game prints it). Points are design units
// (origin bottom-left) on the screen, at view scale 1 in a window of the design size:
//   scenes     first (the class launch runs), loop (each class once, in the loop's order) and
//              next (class -> the classes it can build)
//   cars       first, last, firstLockable, lastLockable
//   titles     how many title languages the popup offers
//   selectionPages   car selection's pages: one a car, then the promotions
//   keys       progress, title (the chosen language) and unlocks (lockable car -> its key)
//   taps       title (play, languages, settings, sound), languagePopup (languages, from the
//              first title; close), selection (car: the car of the page shown; next, previous,
//              home, settings, sound), wash (categories and drawer items from the first,
//              settings, sound, next); `settings` opens or closes a settings panel, `sound` is
//              its sound button once it is open
std::string game_facts_json();

}  // namespace play
