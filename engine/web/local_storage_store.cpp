#include "engine/web/local_storage_store.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <set>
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

// Takes one item away; null when it is gone, else why not (the caller's to free).
EM_JS(char*, carwash_store_remove, (const char* key_text), {
    try {
        globalThis.localStorage.removeItem(UTF8ToString(key_text));
        return 0;
    } catch (e) {
        var s = String(e && e.name ? e.name + ": " + e.message : e);
        var size = lengthBytesUTF8(s) + 1;
        var p = _malloc(size);
        stringToUTF8(s, p, size);
        return p;
    }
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

// What stands between a key and a floor's value in the name of the floor's item.
constexpr char kFloorMark[] = ">=";
constexpr size_t kFloorMarkSize = sizeof kFloorMark - 1;

std::string floor_item(const std::string& key, int value) {
    return key + kFloorMark + std::to_string(value);
}

// The key whose floor the item `name` is ("KEY>=V", V a whole number), or nothing for any
// other item.
std::optional<std::string> key_of_floor(const std::string& name) {
    const size_t mark = name.rfind(kFloorMark);
    if (mark == std::string::npos || mark == 0) return std::nullopt;
    const std::string number = name.substr(mark + kFloorMarkSize);
    const size_t digits = number.rfind('-', 0) == 0 ? 1 : 0;
    CachedStore::Value fits;
    if (number.size() == digits ||
        number.find_first_not_of("0123456789", digits) != std::string::npos ||
        !parse_value("int:" + number, &fits))
        return std::nullopt;
    return name.substr(0, mark);
}

// The key an item belongs to: its floor's key, else the item's own name.
std::string key_of_item(const std::string& name) {
    return key_of_floor(name).value_or(name);
}

// One key as the page keeps it: its own item and the floors' items beside it.
struct StoredKey {
    using Value = CachedStore::Value;
    using Type = CachedStore::Type;

    std::optional<Value> item;          // the key's own item, when it holds a value
    std::map<std::string, int> floors;  // each floor's item, by name, and its value

    // What the key reads as: the largest integer of its item and its floors; without floors,
    // its item as it is, so that a store written before floors had items reads as it did.
    std::optional<Value> value() const {
        if (floors.empty()) return item;
        int most = highest_floor();
        if (item && item->type == Type::Int) most = std::max(most, item->value);
        return Value{Type::Int, most};
    }
    // Only when there are floors.
    int highest_floor() const {
        int most = floors.begin()->second;
        for (const auto& entry : floors) most = std::max(most, entry.second);
        return most;
    }
};

// The items under `prefix` (by name, as stored) gathered by key. An item that holds no value
// counts for nothing and is left as it is; with `tell_damage`, each is said on the console.
std::map<std::string, StoredKey> keys_of(const std::map<std::string, std::string>& items,
                                         const std::string& prefix, bool tell_damage) {
    std::map<std::string, StoredKey> keys;
    for (const auto& [name, stored] : items) {
        const std::optional<std::string> floor_of = key_of_floor(name);
        CachedStore::Value value;
        if (parse_value(stored, &value) && (!floor_of || value.type == CachedStore::Type::Int)) {
            if (floor_of)
                keys[*floor_of].floors[name] = value.value;
            else
                keys[name].item = value;
        } else if (tell_damage) {
            // Left as it is: a later write of the key replaces it, nothing else touches it (a
            // floor's item goes once a tab sees a higher floor).
            platform_log("store", "the stored item %s holds %s, not %s; it %s",
                         quoted_excerpt(prefix + name).c_str(), quoted_excerpt(stored).c_str(),
                         floor_of ? "a floor" : "a value",
                         floor_of ? "counts for nothing" : "reads as absent");
        }
    }
    return keys;
}

std::map<std::string, CachedStore::Value> values_of(const std::map<std::string, StoredKey>& keys) {
    std::map<std::string, CachedStore::Value> values;
    for (const auto& [key, stored] : keys)
        if (const std::optional<CachedStore::Value> value = stored.value()) values[key] = *value;
    return values;
}

// The key's items as they are now; nothing, with why, when the storage cannot be read.
std::optional<StoredKey> read_key(const std::string& prefix, const std::string& key,
                                  std::string* problem) {
    char* why = nullptr;
    char* text = carwash_store_read((prefix + key).c_str(), &why);
    if (!text) {
        *problem = take_string(why);
        return std::nullopt;
    }
    // Every item whose name starts with the key's: its own, its floors', and other keys'.
    std::map<std::string, std::string> items;
    for (auto& [rest, stored] : items_of(take_string(text))) {
        const std::string name = key + rest;
        if (rest.empty() || key_of_floor(name) == key) items[name] = std::move(stored);
    }
    std::map<std::string, StoredKey> keys = keys_of(items, prefix, false);
    return keys.count(key) ? keys[key] : StoredKey{};
}

// Each gives an empty text when done, else why not.
std::string put(const std::string& prefix, const std::string& name,
                const CachedStore::Value& value) {
    return take_string(carwash_store_write((prefix + name).c_str(), value_text(value).c_str()));
}

std::string take_away(const std::string& prefix, const std::string& name) {
    return take_string(carwash_store_remove((prefix + name).c_str()));
}

std::string raise_floor(const std::string& prefix, const std::string& key, const StoredKey& now,
                        int value) {
    // Only a floor below one this tab can see goes, so the highest floor anywhere never does,
    // whatever each tab sees: two tabs' floors written a moment apart leave the higher. Those
    // below the highest go first, making room for the new one.
    const bool new_floor = now.floors.empty() || value > now.highest_floor();
    const int highest = now.floors.empty() ? value : now.highest_floor();
    for (const auto& [name, floor] : now.floors)
        if (floor < highest) take_away(prefix, name);
    if (new_floor) {
        const std::string refused =
            put(prefix, floor_item(key, value), {CachedStore::Type::Int, value});
        if (!refused.empty()) return refused;
        for (const auto& [name, floor] : now.floors)
            if (floor == highest) take_away(prefix, name);
    }
    // The key's own item, for a person reading the storage and for older builds of the page.
    if (now.item && now.item->type == CachedStore::Type::Int && now.item->value == value) return "";
    return put(prefix, key, {CachedStore::Type::Int, value});
}

std::string replace(const std::string& prefix, const std::string& key, const StoredKey& now,
                    const CachedStore::Value& value) {
    if (std::string refused = put(prefix, key, value); !refused.empty()) return refused;
    // Else the floors would hold the key above the value. (A floor another tab writes at this
    // very moment may stay: a floor and a plain value that meet go to the floor.)
    for (const auto& entry : now.floors)
        if (std::string refused = take_away(prefix, entry.first); !refused.empty()) return refused;
    return "";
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
    std::map<std::string, Value> values =
        values_of(keys_of(items_of(take_string(items)), prefix, true));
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

bool LocalStorageStore::keep(Writes& writes, std::string* problem) {
    if (!available_) {
        *problem = "the browser keeps no storage for this page";
        return false;
    }
    bool all = true;
    for (auto& [key, write] : writes) {
        // Read as it is at this moment: another tab may have written it since this one looked.
        std::string refused;
        const std::optional<StoredKey> now = read_key(prefix_, key, &refused);
        if (now) {
            const std::optional<Value> held = now->value();
            const Value* holds = held ? &*held : nullptr;
            const Value value = decided(write, holds);
            write.found = finds_a_value(write, holds);
            if (write.rule == Rule::AtLeast)
                refused = raise_floor(prefix_, key, *now, value.value);
            else if (write.rule == Rule::Replace)
                refused = replace(prefix_, key, *now, value);
            else if (!write.found)
                refused = put(prefix_, key, value);
            if (refused.empty()) {
                write.value = value;
                write.kept = true;
                continue;
            }
        }
        *problem = refused;
        all = false;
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
        *changes =
            differences_from(values_of(keys_of(items_of(take_string(items)), prefix_, false)));
    } else {
        // A floor's item changed is its key changed.
        std::set<std::string> keys;
        std::istringstream lines(names);
        for (std::string name; std::getline(lines, name);) keys.insert(key_of_item(name));
        for (const std::string& key : keys) {
            std::string problem;
            if (const std::optional<StoredKey> now = read_key(prefix_, key, &problem))
                (*changes)[key] = now->value();
        }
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
