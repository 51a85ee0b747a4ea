#include "engine/services/store.h"

#include <algorithm>

namespace eng {

namespace {

bool holds(const CachedStore::Value* value, CachedStore::Type type) {
    return value && value->type == type;
}

}  // namespace

const CachedStore::Value* CachedStore::cached(const std::string& key) const {
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

int CachedStore::get_int(const std::string& key) {
    const Value* value = cached(key);
    return holds(value, Type::Int) ? value->value : 0;
}

bool CachedStore::get_bool(const std::string& key) {
    const Value* value = cached(key);
    return holds(value, Type::Bool) && value->value != 0;
}

bool CachedStore::has_int(const std::string& key) {
    return holds(cached(key), Type::Int);
}

bool CachedStore::has_bool(const std::string& key) {
    return holds(cached(key), Type::Bool);
}

void CachedStore::set_int(const std::string& key, int value) {
    write(key, {{Type::Int, value}});
}

void CachedStore::set_bool(const std::string& key, bool value) {
    write(key, {{Type::Bool, value ? 1 : 0}});
}

int CachedStore::raise_int(const std::string& key, int at_least) {
    write(key, {{Type::Int, at_least}, true});
    return get_int(key);
}

void CachedStore::write(const std::string& key, Write write) {
    auto waiting = waiting_.find(key);
    if (write.at_least && waiting != waiting_.end()) {
        // A write not kept yet is what this copy last wrote: the floor rises from it, and
        // a plain value that waits stays plain (it replaces whatever the backing holds).
        const Write& before = waiting->second;
        if (before.value.type == Type::Int)
            write.value.value = std::max(write.value.value, before.value.value);
        write.at_least = before.at_least;
    }
    // A plain value is known at once; a floor only once it is kept, against the backing.
    if (!write.at_least) values_[key] = write.value;
    waiting_[key] = write;
    keep_waiting_writes();
    waiting = waiting_.find(key);
    if (waiting != waiting_.end() && waiting->second.at_least) {
        // Not kept for now: this copy plays on with the best it knows.
        const int known = get_int(key);
        const int floor = waiting->second.value.value;
        values_[key] = {Type::Int, has_int(key) ? std::max(known, floor) : floor};
    }
    if (!waiting_.empty() && !in_trouble_) {
        in_trouble_ = true;
        tell_trouble(key, last_problem_);
    }
}

void CachedStore::keep_waiting_writes() {
    last_problem_.clear();
    for (auto& entry : waiting_) entry.second.kept = false;
    keep(waiting_, &last_problem_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (!it->second.kept) {
            ++it;
            continue;
        }
        values_[it->first] = it->second.value;
        it = waiting_.erase(it);
    }
    if (waiting_.empty() && in_trouble_) {
        in_trouble_ = false;
        tell_recovered();
    }
}

void CachedStore::keep_what_is_waiting() {
    if (!waiting_.empty()) keep_waiting_writes();
}

CachedStore::Changes CachedStore::differences_from(const std::map<std::string, Value>& now) const {
    Changes changes;
    for (const auto& [key, value] : now) {
        const Value* known = cached(key);
        if (!known || known->type != value.type || known->value != value.value)
            changes[key] = value;
    }
    for (const auto& entry : values_)
        if (!now.count(entry.first)) changes[entry.first] = std::nullopt;
    return changes;
}

void CachedStore::refresh() {
    Changes changes;
    if (!changes_since_last_look(&changes)) return;
    for (const auto& [key, value] : changes) {
        auto waiting = waiting_.find(key);
        if (waiting == waiting_.end()) {
            if (value)
                values_[key] = *value;
            else
                values_.erase(key);
        } else if (waiting->second.at_least && value && value->type == Type::Int) {
            // This copy's floor is still on its way: the other copy's progress counts too.
            values_[key] = {Type::Int, std::max(value->value, waiting->second.value.value)};
        }
        // A plain write still on its way stands: it replaces what the other copy wrote.
    }
}

bool MemoryStore::keep(Writes& writes, std::string*) {
    for (auto& [key, write] : writes) {
        if (write.at_least) {
            const Value* now = cached(key);
            if (now && now->type == Type::Int)
                write.value.value = std::max(write.value.value, now->value);
        }
        write.kept = true;
    }
    return true;
}

}  // namespace eng
