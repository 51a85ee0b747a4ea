/*
 * Settles the title picture's number from two inputs: a stored choice within range wins, and
 * otherwise the device's language code is looked up in a small table.
 */
#include "state/title_language.h"

int title_number_for_language(const std::string& code) {
    struct Row {
        const char* code;
        int title;
    };
    static constexpr Row kTitles[] = {{"ar", 1}, {"zh", 2}, {"en", 3},  {"fr", 4}, {"de", 5},
                                      {"ja", 8}, {"ko", 9}, {"ru", 10}, {"es", 11}};
    // The whole string must match: "de" gives 5, while "de-AT" matches no row and falls through to
    // 3.
    for (const Row& row : kTitles)
        if (code == row.code) return row.title;
    return 3;
}

bool is_chosen_title(int stored_language) {
    return stored_language >= 1 && stored_language <= kTitles;
}

int title_number(int stored_language, const std::string& device_language) {
    return is_chosen_title(stored_language) ? stored_language
                                            : title_number_for_language(device_language);
}
