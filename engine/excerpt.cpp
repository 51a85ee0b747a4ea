/*
 * Builds a printable ASCII quotation of arbitrary bytes, cutting the text first and escaping
 * afterwards, so the limit counts source bytes and the escaped result can be longer.
 */
#include "engine/excerpt.h"

#include <cstdio>

namespace eng {

std::string quoted_excerpt(std::string_view text) {
    const std::string_view shown = text.substr(0, kExcerptBytes);
    std::string out = "\"";
    for (const char c : shown) {
        // Widened unsigned: a negative char such as 0xe9 would otherwise reach %02x as ffffffe9
        // and overflow the four-character form.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    out += '"';
    if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace eng
