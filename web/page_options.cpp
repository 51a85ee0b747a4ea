#include "web/page_options.h"

#include <cctype>

#include "engine/excerpt.h"
#include "state/game_state.h"

namespace web {

namespace {

// A store's name becomes the prefix of the page's storage items: letters, digits and a few
// marks, so that no name reaches into another's items.
bool is_store_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

// A switch given as "no-host", "no-host=1" or "no-host=true" is on; "0" or "false" is off.
bool parse_switch(const std::string& value, bool* on) {
    if (value.empty() || value == "1" || value == "true") {
        *on = true;
        return true;
    }
    if (value == "0" || value == "false") {
        *on = false;
        return true;
    }
    return false;
}

// Whether an address may write `preset`: one of the game's keys, with a value of its type.
bool is_game_key_of_its_type(const runner::PresetKey& preset, std::string* why) {
    for (const keys::KeyOfTheGame& known : keys::kAll) {
        if (known.key != preset.key) continue;
        if (known.is_bool == preset.is_bool) return true;
        *why = "set gives " + std::string(known.key) + " " + (known.is_bool ? "bool:" : "int:") +
               " values, not " + (preset.is_bool ? "bool:" : "int:");
        return false;
    }
    std::string names;
    for (const keys::KeyOfTheGame& known : keys::kAll)
        names += (names.empty() ? "" : ", ") + std::string(known.key);
    *why = "set knows only the game's own keys (" + names + "), not " +
           eng::quoted_excerpt(preset.key);
    return false;
}

}  // namespace

PageOptions parse_page_options(const std::vector<std::pair<std::string, std::string>>& parameters,
                               const ProbePlace& place_probe, std::vector<std::string>* warnings) {
    PageOptions page;
    page.options.store = kDefaultStoreName;
    // A script's `shot` saves nothing in a page: nothing could read it.
    page.options.shots.clear();
    // Options the command line knows, under their page names: each goes through the command
    // line's own parser, alone, so that its checks and messages are the same.
    const auto through_command_line = [&](const std::string& flag, const std::string& value) {
        std::string error;
        auto parsed = runner::parse_options({flag, value}, &error);
        if (!parsed) {
            warnings->push_back(error + "; ignored");
            return;
        }
        if (flag == "--lang") page.options.lang = parsed->lang;
        if (flag == "--host-scale") page.options.host_scale = parsed->host_scale;
        if (flag == "--probe-url") page.options.probe_url = parsed->probe_url;
        if (flag == "--set") {
            std::string why;
            if (is_game_key_of_its_type(parsed->preset.front(), &why))
                page.options.preset.push_back(parsed->preset.front());
            else
                warnings->push_back(why + "; ignored");
        }
    };
    for (const auto& [name, value] : parameters) {
        bool on = false;
        if (name == "lang") {
            through_command_line("--lang", value);
        } else if (name == "host-scale") {
            through_command_line("--host-scale", value);
        } else if (name == "set") {
            through_command_line("--set", value);
        } else if (name == "probe") {
            std::string address, why;
            if (place_probe(value, &address, &why)) {
                through_command_line("--probe-url", address);
            } else {
                warnings->push_back("probe " + eng::quoted_excerpt(value) + " " + why +
                                    "; ignored");
            }
        } else if (name == "store") {
            if (is_store_name(value)) {
                page.options.store = value;
            } else {
                warnings->push_back("store wants a name of letters, digits, '-', '_' or '.', not " +
                                    eng::quoted_excerpt(value) + "; ignored");
            }
        } else if (name == "no-host" || name == "trace") {
            if (!parse_switch(value, &on)) {
                warnings->push_back(name + " wants nothing, 1, true, 0 or false, not " +
                                    eng::quoted_excerpt(value) + "; ignored");
            } else if (name == "no-host") {
                page.options.no_host = on;
            } else {
                page.trace = on;
            }
        } else if (name == "script") {
            // Fetched before the game starts (web/page_script.js); whether it plays waits for
            // the store, which may come after it.
            page.play_script = true;
        } else {
            warnings->push_back("unknown page option " + eng::quoted_excerpt(name) + "; ignored");
        }
    }
    // Checked once every parameter is read: `store` may come after `set` and `trace`.
    const bool players_store = page.options.store == kDefaultStoreName;
    if (players_store && !page.options.preset.empty()) {
        warnings->push_back(
            "set writes only into a store of its own (add store=NAME): an address never changes "
            "the player's progress; " +
            std::to_string(page.options.preset.size()) + " set ignored");
        page.options.preset.clear();
    }
    // A script's taps are the player's own to the game: on the player's store a link could
    // unlock cars or move the progress on, as `set` could.
    if (players_store && page.play_script) {
        warnings->push_back(
            "script plays only on a store of its own (add store=NAME): an address never changes "
            "the player's progress; the script is ignored");
        page.play_script = false;
    }
    if (players_store && page.trace) {
        page.trace_lines_kept = kPlayerStoreTraceLines;
        warnings->push_back("trace on the player's own store keeps only its last " +
                            std::to_string(kPlayerStoreTraceLines) +
                            " lines (add store=NAME for the whole trace)");
    }
    return page;
}

}  // namespace web
