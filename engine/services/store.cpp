#include "engine/services/store.h"

namespace eng {

int CachedStore::get_int(const std::string& key) {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Int ? it->second.value : 0;
}

bool CachedStore::get_bool(const std::string& key) {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Bool && it->second.value != 0;
}

void CachedStore::set_int(const std::string& key, int value) {
    set(key, {Type::Int, value});
}

void CachedStore::set_bool(const std::string& key, bool value) {
    set(key, {Type::Bool, value ? 1 : 0});
}

void CachedStore::set(const std::string& key, Value value) {
    values_[key] = value;
    keep(key, value);
}

}  // namespace eng
