#include "engine/web/local_storage_store.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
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

// One item as it is now, or null when there is none (the caller's to free).
EM_JS(char*, carwash_store_read_item, (const char* key_text), {
    var value = null;
    try {
        value = globalThis.localStorage.getItem(UTF8ToString(key_text));
    } catch (e) {
        value = null;
    }
    if (value === null) return 0;
    var size = lengthBytesUTF8(value) + 1;
    var p = _malloc(size);
    stringToUTF8(value, p, size);
    return p;
});

// From now on, notes which of the prefix's items other tabs change: the browser tells a tab of
// every other tab's write (never of its own).
EM_JS(void, carwash_store_watch, (const char* prefix_text), {
    var prefix = UTF8ToString(prefix_text);
    var all = globalThis.carwashStoreChanges = globalThis.carwashStoreChanges || {};
    if (all[prefix] || typeof globalThis.addEventListener !== "function") return;
    var changed = all[prefix] = new Set();
    globalThis.addEventListener("storage", function (event) {
        if (event.storageArea !== globalThis.localStorage) return;
        // A cleared storage names no key: everything is read again.
        if (event.key === null) changed.add(null);
        else if (event.key.indexOf(prefix) === 0) changed.add(event.key.substring(prefix.length));
    });
});

// The names changed since the last call, one a line; "*" alone when the storage was cleared.
// Null when nothing changed (the caller frees the text).
EM_JS(char*, carwash_store_take_changes, (const char* prefix_text), {
    var NL = String.fromCharCode(10);
    var all = globalThis.carwashStoreChanges;
    var changed = all && all[UTF8ToString(prefix_text)];
    if (!changed || changed.size === 0) return 0;
    var names = changed.has(null) ? ["*"] : Array.from(changed).filter(function (name) {
        return name.indexOf(NL) < 0;
    });
    changed.clear();
    var text = names.join(NL);
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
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

// The items of carwash_store_read's text, by key, as stored.
std::map<std::string, std::string> items_of(const std::string& text) {
    std::map<std::string, std::string> items;
    for (size_t at = 0; at < text.size();) {
        const size_t key_end = text.find('\n', at);
        const size_t value_end = text.find('\n', key_end + 1);
        if (key_end == std::string::npos || value_end == std::string::npos) break;
        items[text.substr(at, key_end - at)] = text.substr(key_end + 1, value_end - key_end - 1);
        at = value_end + 1;
    }
    return items;
}

std::string value_text(const CachedStore::Value& value) {
    if (value.type == CachedStore::Type::Bool) return value.value ? "bool:true" : "bool:false";
    return format("int:%d", value.value);
}

}  // namespace

std::unique_ptr<KeyValueStore> LocalStorageStore::open(const std::string& name,
                                                       KeepsNothing keeps_nothing) {
    const std::string prefix = name + "/";
    char* problem = nullptr;
    char* items = carwash_store_read(prefix.c_str(), &problem);
    if (!items) {
        platform_log("store",
                     "the browser keeps no storage for this page (%s); progress is kept in "
                     "memory until the page is closed",
                     take_string(problem).c_str());
        if (keeps_nothing) keeps_nothing();
        return std::unique_ptr<KeyValueStore>(
            new LocalStorageStore(name, {}, false, std::move(keeps_nothing)));
    }
    carwash_store_watch(prefix.c_str());
    std::map<std::string, Value> values;
    for (const auto& [key, stored] : items_of(take_string(items))) {
        Value value;
        if (parse_value(stored, &value)) {
            values[key] = value;
        } else {
            // Left as it is: a later write of the key replaces it, nothing else touches it.
            platform_log("store", "the stored item %s holds %s, not a value; it reads as absent",
                         quoted_excerpt(prefix + key).c_str(), quoted_excerpt(stored).c_str());
        }
    }
    return std::unique_ptr<KeyValueStore>(
        new LocalStorageStore(name, std::move(values), true, std::move(keeps_nothing)));
}

LocalStorageStore::LocalStorageStore(std::string name, std::map<std::string, Value> values,
                                     bool available, KeepsNothing keeps_nothing)
    // Storage that keeps nothing has been said at open: no write is said again.
    : CachedStore(std::move(values), !available),
      prefix_(std::move(name) + "/"),
      available_(available),
      keeps_nothing_(std::move(keeps_nothing)) {}

std::optional<CachedStore::Value> LocalStorageStore::read_item(const std::string& key) const {
    char* text = carwash_store_read_item((prefix_ + key).c_str());
    if (!text) return std::nullopt;
    Value value;
    if (!parse_value(take_string(text), &value)) return std::nullopt;
    return value;
}

bool LocalStorageStore::keep(Writes& writes, std::string* problem) {
    if (!available_) {
        *problem = "the browser keeps no storage for this page";
        return false;
    }
    bool all = true;
    for (auto& [key, write] : writes) {
        Value value = write.value;
        if (write.rule != Rule::Replace) {
            // Another tab may have written it since this one read it.
            const std::optional<Value> now = read_item(key);
            write.found = finds_a_value(write, now ? &*now : nullptr);
            value = decided(write, now ? &*now : nullptr);
            if (write.found) {
                write.value = value;
                write.kept = true;
                continue;
            }
        }
        const std::string refused =
            take_string(carwash_store_write((prefix_ + key).c_str(), value_text(value).c_str()));
        if (!refused.empty()) {
            *problem = refused;
            all = false;
            continue;
        }
        write.value = value;
        write.kept = true;
    }
    return all;
}

bool LocalStorageStore::changes_since_last_look(Changes* changes) {
    if (!available_) return false;
    char* text = carwash_store_take_changes(prefix_.c_str());
    if (!text) return false;
    const std::string names = take_string(text);
    if (names == "*") {
        // Cleared, or more: every item there is now, against every key this tab knows.
        char* problem = nullptr;
        char* items = carwash_store_read(prefix_.c_str(), &problem);
        std::free(problem);
        if (!items) return false;
        std::map<std::string, Value> now;
        for (const auto& [key, stored] : items_of(take_string(items))) {
            Value value;
            if (parse_value(stored, &value)) now[key] = value;
        }
        *changes = differences_from(now);
    } else {
        std::istringstream lines(names);
        for (std::string key; std::getline(lines, key);) (*changes)[key] = read_item(key);
    }
    return !changes->empty();
}

void LocalStorageStore::tell_trouble(const std::string& key, const std::string& problem) {
    platform_log("store",
                 "the browser refused to keep %s (%s); what it does not keep is kept in "
                 "memory until the page is closed",
                 quoted_excerpt(key).c_str(), problem.c_str());
    if (keeps_nothing_) keeps_nothing_();
}

}  // namespace eng
