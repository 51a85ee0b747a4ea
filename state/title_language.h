#pragma once
// Which title picture, and so which language, the game shows: the title screen draws it, and
// the page's own words (its "Loading…", its notices) follow it.

#include <string>

// The title pictures, Language_title_1 to _11: one a language, each with its button in the
// language popup.
constexpr int kTitles = 11;

// The title picture's number for a device language: ar zh en fr de ja ko ru es map to
// 1 2 3 4 5 8 9 10 11; anything else to 3.
int title_number_for_language(const std::string& code);

// Whether a stored "set_language" names a title picture: the popup's choice, which wins over
// the device language.
bool is_chosen_title(int stored_language);

// The title's language as the title screen picks it: the chosen one, else the device's.
int title_number(int stored_language, const std::string& device_language);
