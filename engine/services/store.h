#pragma once
// The persistent key–value store: integers and booleans under text keys.

#include <map>
#include <string>

namespace eng {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // Absent keys read 0 / false. Reads come from an in-memory copy.
    virtual int get_int(const std::string& key) = 0;
    virtual bool get_bool(const std::string& key) = 0;
    // Committed to disk before it returns.
    virtual void set_int(const std::string& key, int value) = 0;
    virtual void set_bool(const std::string& key, bool value) = 0;
    // Writes are already durable; kept because callers flush after every write.
    virtual void flush() = 0;
};

// A store that forgets everything when the process ends: tests, and the fallback when the
// store file cannot be used.
class MemoryStore final : public KeyValueStore {
public:
    int get_int(const std::string& key) override;
    bool get_bool(const std::string& key) override;
    void set_int(const std::string& key, int value) override { ints_[key] = value; }
    void set_bool(const std::string& key, bool value) override { bools_[key] = value; }
    void flush() override {}

private:
    std::map<std::string, int> ints_;
    std::map<std::string, bool> bools_;
};

}  // namespace eng
