// Writes the part of the page's script that says what the page knows of the game, from the
// game itself, so that the page's script never numbers a thing otherwise than the game: the
// page's answers to the host's calls (web/page_host.h, PageAnswer) by the numbers the game
// passes them as. (Whether a wash is on screen the game tells the page itself.)
//   carwash-page-facts OUT
// The build joins OUT into the page's one page.js, after the part that makes window.carwashPage.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "web/page_host.h"

namespace {

struct NamedAnswer {
    web::PageAnswer answer;
    const char* name;
};

// Every answer, by the name the page's script knows it by.
constexpr NamedAnswer kAnswers[] = {
    {web::PageAnswer::Log, "LOG"},
    {web::PageAnswer::OpenLink, "OPEN_LINK"},
    {web::PageAnswer::Share, "SHARE"},
    {web::PageAnswer::CarReady, "CAR_READY"},
};

constexpr bool numbered_in_order() {
    for (int i = 0; i < static_cast<int>(std::size(kAnswers)); ++i)
        if (static_cast<int>(kAnswers[i].answer) != i) return false;
    return true;
}
static_assert(numbered_in_order(), "every answer of web::PageAnswer has its row, in order");

std::string part() {
    std::string s =
        "// Written by tools/web/write_page_facts.cpp from the game at build time: change the "
        "game,\n"
        "// not this.\n"
        "//\n"
        "// Offers: gameFacts (answers: web/page_host.h's PageAnswer by name, each the number the\n"
        "// game passes it as).\n"
        "'use strict';\n\n"
        "window.carwashPage.gameFacts = Object.freeze({\n"
        "  answers: Object.freeze({\n";
    for (const NamedAnswer& a : kAnswers)
        s += "    " + std::string(a.name) + ": " + std::to_string(static_cast<int>(a.answer)) +
             ",\n";
    return s + "  }),\n});\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: carwash-page-facts OUT\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string part_file = out + ".part";
    {
        std::ofstream file(part_file, std::ios::binary | std::ios::trunc);
        file << part();
        if (!file.flush()) {
            std::fprintf(stderr, "carwash-page-facts: cannot write %s\n", part_file.c_str());
            return 1;
        }
    }
    // Whole or not at all: a build stopped half-way leaves no half part to join.
    if (std::rename(part_file.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "carwash-page-facts: cannot put %s in place\n", out.c_str());
        return 1;
    }
    return 0;
}
