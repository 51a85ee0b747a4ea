#include "engine/web/local_storage_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

#include "engine/excerpt.h"
#include "engine/log.h"

namespace eng {

namespace {

// Every item under the prefix as "KEY\nVALUE\n" pairs (items whose key holds a line break are
// none of ours), or null when the browser keeps no storage for the page; *problem then says why.
// The text is the caller's to free.
// clang-format off
EM_JS(char*, carwash_store_read, (const char* prefix_text, char** problem), {
    // (No backslash escapes in here: this Emscripten passes them on unescaped.)
    var NL = String.fromCharCode(10);
    var prefix = UTF8ToString(prefix_text);
    var text = "";
    function newString(s) {
        var size = lengthBytesUTF8(s) + 1;
        var p = _malloc(size);
        stringToUTF8(s, p, size);
        return p;
    }
    try {
        var storage = globalThis.localStorage;
        if (!storage) throw new Error("this browser has no localStorage");
        for (var i = 0; i < storage.length; ++i) {
            var key = storage.key(i);
            if (key === null || key.indexOf(prefix) !== 0) continue;
            var name = key.substring(prefix.length);
            var value = storage.getItem(key);
            if (name.indexOf(NL) >= 0 || value === null || value.indexOf(NL) >= 0) continue;
            text += name + NL + value + NL;
        }
    } catch (e) {
        HEAPU32[problem >> 2] = newString(String(e && e.message ? e.message : e));
        return 0;
    }
    return newString(text);
});

// Writes one item; null when it is kept, else why not (the caller's to free).
EM_JS(char*, carwash_store_write, (const char* key_text, const char* value_text), {
    try {
        globalThis.localStorage.setItem(UTF8ToString(key_text), UTF8ToString(value_text));
        return 0;
    } catch (e) {
        var s = String(e && e.name ? e.name + ": " + e.message : e);
        var size = lengthBytesUTF8(s) + 1;
        var p = _malloc(size);
        stringToUTF8(s, p, size);
        return p;
    }
});
// clang-format on

std::string take_string(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

// "int:V" or "bool:true|false", as the page writes them.
bool parse_value(const std::string& text, CachedStore::Value* out) {
    if (text == "bool:true" || text == "bool:false") {
        *out = {CachedStore::Type::Bool, text == "bool:true" ? 1 : 0};
        return true;
    }
    if (text.rfind("int:", 0) != 0 || text.size() == 4) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str() + 4, &end, 10);
    if (*end != '\0' || v < -2147483648LL || v > 2147483647LL) return false;
    *out = {CachedStore::Type::Int, static_cast<int>(v)};
    return true;
}

std::string value_text(const CachedStore::Value& value) {
    if (value.type == CachedStore::Type::Bool) return value.value ? "bool:true" : "bool:false";
    return format("int:%d", value.value);
}

}  // namespace

std::unique_ptr<KeyValueStore> LocalStorageStore::open(const std::string& name) {
    const std::string prefix = name + "/";
    char* problem = nullptr;
    char* items = carwash_store_read(prefix.c_str(), &problem);
    if (!items) {
        platform_log("store",
                     "the browser keeps no storage for this page (%s); progress is kept in "
                     "memory until the page is closed",
                     take_string(problem).c_str());
        return std::unique_ptr<KeyValueStore>(new LocalStorageStore(name, {}, false));
    }
    const std::string text = take_string(items);
    std::map<std::string, Value> values;
    for (size_t at = 0; at < text.size();) {
        const size_t key_end = text.find('\n', at);
        const size_t value_end = text.find('\n', key_end + 1);
        if (key_end == std::string::npos || value_end == std::string::npos) break;
        const std::string key = text.substr(at, key_end - at);
        const std::string stored = text.substr(key_end + 1, value_end - key_end - 1);
        at = value_end + 1;
        Value value;
        if (parse_value(stored, &value)) {
            values[key] = value;
        } else {
            // Left as it is: a later write of the key replaces it, nothing else touches it.
            platform_log("store", "the stored item %s holds %s, not a value; it reads as absent",
                         quoted_excerpt(prefix + key).c_str(), quoted_excerpt(stored).c_str());
        }
    }
    return std::unique_ptr<KeyValueStore>(new LocalStorageStore(name, std::move(values), true));
}

LocalStorageStore::LocalStorageStore(std::string name, std::map<std::string, Value> values,
                                     bool available)
    : CachedStore(std::move(values)), prefix_(std::move(name) + "/"), available_(available) {}

void LocalStorageStore::keep(const std::string& key, const Value& value) {
    if (!available_) return;
    const std::string refused =
        take_string(carwash_store_write((prefix_ + key).c_str(), value_text(value).c_str()));
    if (refused.empty() || told_refusal_) return;
    told_refusal_ = true;
    platform_log("store",
                 "the browser refused to keep \"%s\" (%s); what it does not keep is kept in "
                 "memory until the page is closed",
                 key.c_str(), refused.c_str());
}

}  // namespace eng
