#include "engine/services/store.h"

#include <algorithm>

namespace eng {

namespace {

bool holds(const CachedStore::Value* value, CachedStore::Type type) {
    return value && value->type == type;
}

}  // namespace

CachedStore::Value CachedStore::decided(const Write& write, const Value* now) {
    switch (write.rule) {
        case Rule::AtLeast:
            if (holds(now, Type::Int)) return {Type::Int, std::max(write.value.value, now->value)};
            return write.value;
        case Rule::IfAbsent:
            return finds_a_value(write, now) ? *now : write.value;
        case Rule::Replace:
        default:
            return write.value;
    }
}

bool CachedStore::finds_a_value(const Write& write, const Value* now) {
    return write.rule == Rule::IfAbsent && holds(now, write.value.type);
}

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
    write(key, {{Type::Int, at_least}, Rule::AtLeast});
    return get_int(key);
}

bool CachedStore::set_int_if_absent(const std::string& key, int value) {
    return write_if_absent(key, {Type::Int, value});
}

bool CachedStore::set_bool_if_absent(const std::string& key, bool value) {
    return write_if_absent(key, {Type::Bool, value ? 1 : 0});
}

bool CachedStore::write_if_absent(const std::string& key, Value value) {
    // This copy's own earlier write of the key, still on its way, is what the key will hold.
    if (waiting_.count(key)) return false;
    return !write(key, {value, Rule::IfAbsent});
}

bool CachedStore::write(const std::string& key, Write write) {
    auto waiting = waiting_.find(key);
    if (write.rule == Rule::AtLeast && waiting != waiting_.end()) {
        // A floor over this copy's own earlier write that still waits, whatever that write
        // was: the floor rises from it and is still decided against the backing when it goes
        // in, so a value that waited through trouble never lands over another copy's later
        // progress.
        const Write& before = waiting->second;
        if (before.value.type == Type::Int)
            write.value.value = std::max(write.value.value, before.value.value);
    }
    // A plain value is known at once; a floor or a default only once it is kept, against the
    // backing.
    if (write.rule == Rule::Replace) values_[key] = write.value;
    waiting_[key] = write;
    const Writes kept = keep_waiting_writes();
    if (const auto done = kept.find(key); done != kept.end()) return done->second.found;
    // Not kept for now: this copy plays on with the best it knows.
    const Write& left = waiting_.at(key);
    const Value* known = cached(key);
    if (left.rule != Rule::Replace && !finds_a_value(left, known))
        values_[key] = decided(left, known);
    if (!in_trouble_) {
        in_trouble_ = true;
        tell_trouble(key, last_problem_);
    }
    return false;
}

CachedStore::Writes CachedStore::keep_waiting_writes() {
    last_problem_.clear();
    for (auto& entry : waiting_) {
        entry.second.kept = false;
        entry.second.found = false;
    }
    keep(waiting_, &last_problem_);
    Writes kept;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (!it->second.kept) {
            ++it;
            continue;
        }
        values_[it->first] = it->second.value;
        kept.insert(waiting_.extract(it++));
    }
    if (waiting_.empty() && in_trouble_) {
        in_trouble_ = false;
        tell_recovered();
    }
    return kept;
}

void CachedStore::keep_what_is_waiting() {
    if (!waiting_.empty()) keep_waiting_writes();
}

std::vector<std::string> CachedStore::close() {
    if (waiting_.empty()) return {};
    make_room();
    keep_what_is_waiting();
    std::vector<std::string> lost;
    for (const auto& [key, write] : waiting_) {
        const Value& v = write.value;
        lost.push_back(key + (v.type == Type::Bool ? (v.value ? " bool true" : " bool false")
                                                   : " int " + std::to_string(v.value)));
    }
    return lost;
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
            continue;
        }
        // This copy's floor or default is still on its way, and will be decided against the
        // other copy's value: the game plays on with what that decision will give. A plain
        // write still on its way stands: it replaces what the other copy wrote.
        const Write& mine = waiting->second;
        if (mine.rule != Rule::Replace && value) values_[key] = decided(mine, &*value);
    }
}

bool MemoryStore::keep(Writes& writes, std::string*) {
    for (auto& [key, write] : writes) {
        const Value* now = cached(key);
        write.found = finds_a_value(write, now);
        write.value = decided(write, now);
        write.kept = true;
    }
    return true;
}

}  // namespace eng
