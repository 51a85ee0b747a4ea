#pragma once
// How messages quote what came from outside: a script's word, an option's value, a path, a
// line of a settings file, a value found in a store. The text may be anything (a 100 MB word,
// raw bytes, escape sequences for the terminal, a newline that would forge a log line), so a
// message shows only a short excerpt of it, in plain printable ASCII.

#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// Quoted excerpts show at most this many bytes of the text.
constexpr std::size_t kExcerptBytes = 48;

// `text` in double quotes, with '"' and '\' escaped and every byte outside printable ASCII
// written \xNN; a text longer than kExcerptBytes is cut there and followed by `... (N bytes)`.
std::string quoted_excerpt(std::string_view text);

}  // namespace eng
