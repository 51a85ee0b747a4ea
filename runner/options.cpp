/*
 * Turns the argument list into one Options value, writes the help text and works out a language
 * code from the environment. The two helpers check the compound values, a window size and a key to
 * preset, and parse_options calls them, stopping at the first mistake with a message that quotes
 * the offending text. Parsing only records what was asked: it opens no file and does not compare
 * one option with another. The limits it enforces come from shared constants, which the help text
 * prints too.
 */
#include "runner/options.h"

#include <cctype>
#include <cstdlib>

#include "engine/excerpt.h"
#include "runner/script.h"

namespace runner {

// A soak of 1000000 events needs room for 1000001 lines. Raising the event limit without the
// script's line limit stops the build here.
static_assert(kMostMonkeyEvents + 1 <= kMostScriptLines,
              "a soak's script of its most events is read back within the script's bounds");

namespace {

// Splits at the first x, so 1024x768 gives 1024 and 768. Each side must lie between 1 and
// kLargestWindowSide, both included. `out` is written only once both sides have passed, so a
// refused size leaves the caller's default as it was.
bool parse_window(const std::string& text, eng::Size* out) {
    const size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !parse_whole_number(text.substr(0, x), &w) ||
        !parse_whole_number(text.substr(x + 1), &h) || w <= 0 || h <= 0 || w > kLargestWindowSide ||
        h > kLargestWindowSide)
        return false;
    *out = {static_cast<double>(w), static_cast<double>(h)};
    return true;
}

// KEY=int:V or KEY=bool:true|false
bool parse_preset(const std::string& text, PresetKey* out) {
    // The first equals sign ends the key, so a key cannot contain one. A text that begins with it
    // has an empty key and is refused.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    out->key = text.substr(0, eq);
    const std::string value = text.substr(eq + 1);
    if (value.rfind("int:", 0) == 0) {
        long v = 0;
        // A long may be wider than an int, so the range is checked before the cast below:
        // 2147483647 is kept, 2147483648 is refused instead of changing its value. For
        // car_level=int:9 the text parsed here is 9.
        if (!parse_whole_number(value.substr(4), &v) || v < -2147483648L || v > 2147483647L)
            return false;
        out->is_bool = false;
        out->int_value = static_cast<int>(v);
        return true;
    }
    // Only these two exact spellings count as a bool; bool:1 or bool:True falls through to the
    // refusal. By then `out` already has its key, so a caller must drop the preset when this
    // returns false.
    if (value == "bool:true" || value == "bool:false") {
        out->is_bool = true;
        out->bool_value = value == "bool:true";
        return true;
    }
    return false;
}

}  // namespace

// Reads from left to right. A single-valued option given twice keeps its last value, while each
// --set adds an entry. --help is only a flag here: the arguments after it are still read, and a
// mistake among them still fails the parse.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string* error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // No option gives an empty value a meaning: `--store ""` from an unset shell variable
        // must not quietly become the player's own store.
        auto value = [&](std::string* out) {
            // Moving `i` on consumes the value, so the loop does not read it again as an option.
            // The value is taken as it stands, even with a leading dash, which is how a lone -
            // reaches --script and --trace.
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *out = args[++i];
            if (out->empty()) {
                *error = a + " needs a value, not an empty one";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--no-host") {
            o.no_host = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--script") {
            if (!value(&o.script)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(&o.trace)) return std::nullopt;
        } else if (a == "--shots") {
            if (!value(&o.shots)) return std::nullopt;
        } else if (a == "--store") {
            if (!value(&o.store)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(&o.assets)) return std::nullopt;
        } else if (a == "--probe-url") {
            if (!value(&o.probe_url)) return std::nullopt;
        } else if (a == "--lang") {
            if (!value(&v)) return std::nullopt;
            // The cast matters: isalpha is undefined for a negative char, which a byte outside
            // ASCII can be. The code is stored in lower case, so DE becomes de.
            if (v.size() != 2 || !std::isalpha(static_cast<unsigned char>(v[0])) ||
                !std::isalpha(static_cast<unsigned char>(v[1]))) {
                *error = "--lang wants a two-letter code, not " + eng::quoted_excerpt(v);
                return std::nullopt;
            }
            o.lang = {static_cast<char>(std::tolower(static_cast<unsigned char>(v[0]))),
                      static_cast<char>(std::tolower(static_cast<unsigned char>(v[1])))};
        } else if (a == "--window") {
            if (!value(&v)) return std::nullopt;
            if (!parse_window(v, &o.window)) {
                *error = "--window wants WIDTHxHEIGHT in pixels, not " + eng::quoted_excerpt(v);
                return std::nullopt;
            }
            // The phone's program puts the screen's own pixels in `window` unless this is set.
            o.window_given = true;
        } else if (a == "--host-scale") {
            if (!value(&v)) return std::nullopt;
            double scale = 0;
            if (!parse_number(v, &scale)) {
                *error = "--host-scale wants a number, not " + eng::quoted_excerpt(v);
                return std::nullopt;
            }
            o.host_scale = as_host_float(scale);
        } else if (a == "--set") {
            if (!value(&v)) return std::nullopt;
            PresetKey preset;
            if (!parse_preset(v, &preset)) {
                *error =
                    "--set wants KEY=int:V or KEY=bool:true|false, not " + eng::quoted_excerpt(v);
                return std::nullopt;
            }
            // Presets stay in command-line order, and a key given twice is kept twice.
            o.preset.push_back(preset);
        } else if (a == "--monkey") {
            if (!value(&v)) return std::nullopt;
            long n = 0;
            // Zero is accepted, and leaves monkey_events holding 0, which differs from not being
            // set.
            if (!parse_whole_number(v, &n) || n < 0) {
                *error = "--monkey wants a count of events, not " + eng::quoted_excerpt(v);
                return std::nullopt;
            }
            if (n > kMostMonkeyEvents) {
                *error = "--monkey takes at most " + std::to_string(kMostMonkeyEvents) +
                         " events, so that the script of its events can be replayed; not " +
                         eng::quoted_excerpt(v);
                return std::nullopt;
            }
            o.monkey_events = n;
        } else if (a == "--seed") {
            if (!value(&v)) return std::nullopt;
            long s = 0;
            if (!parse_whole_number(v, &s) || s < 0) {
                *error = "--seed wants a whole number, not " + eng::quoted_excerpt(v);
                return std::nullopt;
            }
            // Negative numbers were refused above; this cast would turn -1 into the largest
            // unsigned long.
            o.seed = static_cast<unsigned long>(s);
        } else {
            *error = "unknown option " + eng::quoted_excerpt(a);
            return std::nullopt;
        }
    }
    return o;
}

// `store_option` goes in unchanged between the --shots and --set lines, so it must end with a
// newline of its own.
std::string usage_text(std::string_view store_option) {
    const std::string lines = std::to_string(kMostScriptLines);
    const std::string line_bytes = std::to_string(kLongestScriptLine);
    const std::string events = std::to_string(kMostMonkeyEvents);
    return "usage:\n"
           "  carwash [options]                        play in a window\n"
           "  carwash --headless --script FILE         play a script without a window ('-' = "
           "stdin)\n"
           "  carwash --headless --monkey N --seed S   feed N random events (N at most " +
           events +
           ") and\n"
           "                                           check the game\n"
           "options:\n"
           "  --script FILE     input script; in a window it plays in real time. At most " +
           lines + "\n                    lines of at most " + line_bytes +
           " bytes each are read, from a file, a device\n"
           "                    or a pipe alike; a longer script is refused\n"
           "  --trace FILE      write the event trace ('-' = stdout)\n"
           "  --shots DIR       where 'shot' saves PNG screenshots\n" +
           std::string(store_option) +
           "  --set KEY=int:V | KEY=bool:true|false   write a key before launch (repeatable);\n"
           "                    the first-run defaults fill only the keys left absent, so\n"
           "                    --set car_level=int:9 alone reaches every car\n"
           "  --assets DIR      the asset pack (default: the one beside the program)\n"
           "  --lang CODE       the device language, two letters (default: from the environment)\n"
           "  --window WxH      the device's frame / window size in pixels (default 1024x768)\n"
           "  --host-scale F    what the host answers to getScaleLevel (default 1.0)\n"
           "  --no-host         the host activity class is missing: every host lookup fails\n"
           "  --probe-url URL   the connectivity probe's address (default: the build setting)\n"
           "  --stats           at exit, print frame times per scene on stderr: in a window the\n"
           "                    interval between frames shown, headless the time each step took\n"
           "exit status: 0 the run finished; 1 the game could not start, the soak found a\n"
           "  violation, or the trace or a shot could not be written; 2 a mistake in the command\n"
           "  line or the script\n";
}

// The first variable that is set and not empty decides alone: if LC_ALL holds something that gives
// no code, the answer is en and LANG is not consulted.
std::string language_from_environment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string v = value;
        if (v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) return "en";
        // The third character must not be a letter, so de_DE.UTF-8 gives de, but fil_PH gives en
        // instead of being cut to fi, another language.
        if (v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
            std::isalpha(static_cast<unsigned char>(v[1])) &&
            (v.size() == 2 || !std::isalpha(static_cast<unsigned char>(v[2]))))
            return {static_cast<char>(std::tolower(static_cast<unsigned char>(v[0]))),
                    static_cast<char>(std::tolower(static_cast<unsigned char>(v[1])))};
        return "en";
    }
    return "en";
}

}  // namespace runner
