#pragma once
// The persistent key–value store: integers and booleans under text keys.
//
// The contract of every backend: a key holds one value, of the type it was last written
// with. Reading it as the other type yields the absent value, as for a key never written:
// 0 for an integer, false for a boolean.

#include <map>
#include <string>
#include <utility>

namespace eng {

class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;
    // The key's integer; 0 when absent or holding a boolean.
    virtual int get_int(const std::string& key) = 0;
    // The key's boolean; false when absent or holding an integer.
    virtual bool get_bool(const std::string& key) = 0;
    // Replaces whatever the key held, of either type; kept before it returns.
    virtual void set_int(const std::string& key, int value) = 0;
    virtual void set_bool(const std::string& key, bool value) = 0;
    // Writes are already kept; there because callers flush after every write.
    virtual void flush() = 0;
};

// The contract above, written once: the in-memory copy that every backend reads from, so a
// read never waits for a disk. A backend says how a write is kept.
class CachedStore : public KeyValueStore {
  public:
    enum class Type { Int, Bool };
    struct Value {
        Type type = Type::Int;
        int value = 0;  // a boolean as 0 or 1
    };

    int get_int(const std::string& key) override;
    bool get_bool(const std::string& key) override;
    void set_int(const std::string& key, int value) override;
    void set_bool(const std::string& key, bool value) override;
    void flush() override {}

  protected:
    // `values`: what the backend found when it opened.
    explicit CachedStore(std::map<std::string, Value> values = {}) : values_(std::move(values)) {}
    // Makes a write last. The copy holds the value already, whatever becomes of this.
    virtual void keep(const std::string& key, const Value& value) = 0;

  private:
    void set(const std::string& key, Value value);

    std::map<std::string, Value> values_;
};

// A store that forgets everything when the process ends: tests, and the fallback when the
// store file cannot be used.
class MemoryStore final : public CachedStore {
  protected:
    void keep(const std::string&, const Value&) override {}
};

}  // namespace eng
