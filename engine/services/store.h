#pragma once
// The persistent key–value store: integers and booleans under text keys.
//
// The contract of every backend: a key holds one value, of the type it was last written
// with. Reading it as the other type yields the absent value, as for a key never written:
// 0 for an integer, false for a boolean.
//
// More than one copy of the game may use one store at once (two windows, two tabs). Each
// copy writes only the keys it changes; `raise_int` and the `_if_absent` writes compare with
// what the store holds at the moment of the write, not with what this copy read earlier; and
// `refresh` takes in what the other copies wrote since.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;
    // The key's integer; 0 when absent or holding a boolean.
    virtual int get_int(const std::string& key) = 0;
    // The key's boolean; false when absent or holding an integer.
    virtual bool get_bool(const std::string& key) = 0;
    // Whether the key holds a value of that type (a value the store could not read does not
    // count): what tells "absent" from a stored 0 or false.
    virtual bool has_int(const std::string& key) = 0;
    virtual bool has_bool(const std::string& key) = 0;
    // Replaces whatever the key held, of either type; kept before it returns.
    virtual void set_int(const std::string& key, int value) = 0;
    virtual void set_bool(const std::string& key, bool value) = 0;
    // Writes the larger of `at_least` and the integer the store holds at this moment, also
    // when another copy wrote it after this one last looked; returns the value written.
    virtual int raise_int(const std::string& key, int at_least) = 0;
    // Writes the value only where the key holds no value of that type at this moment (a
    // default), also when another copy wrote it after this one last looked. True when it
    // wrote; false when it found the key holding a value and left it alone.
    virtual bool set_int_if_absent(const std::string& key, int value) = 0;
    virtual bool set_bool_if_absent(const std::string& key, bool value) = 0;
    // Writes are already kept; there because callers flush after every write.
    virtual void flush() = 0;
    // Takes in what other copies of the game wrote since this one last looked. Cheap when
    // nothing changed.
    virtual void refresh() = 0;
    // The game is ending: a last try at the writes not kept yet, after making what room the
    // store can. Says what is still not kept, one "KEY int V" or "KEY bool B" a write, by key;
    // empty when nothing is lost. A store kept in memory by design loses nothing.
    virtual std::vector<std::string> close() = 0;
};

// The contract above, written once: the in-memory copy that every backend reads from, so a
// read never waits for a disk, and the writes a backend could not keep yet, tried again with
// every later write. A backend says how writes are kept and how it learns of other copies'.
class CachedStore : public KeyValueStore {
  public:
    enum class Type { Int, Bool };
    struct Value {
        Type type = Type::Int;
        int value = 0;  // a boolean as 0 or 1
    };

    int get_int(const std::string& key) override;
    bool get_bool(const std::string& key) override;
    bool has_int(const std::string& key) override;
    bool has_bool(const std::string& key) override;
    void set_int(const std::string& key, int value) override;
    void set_bool(const std::string& key, bool value) override;
    int raise_int(const std::string& key, int at_least) override;
    bool set_int_if_absent(const std::string& key, int value) override;
    bool set_bool_if_absent(const std::string& key, bool value) override;
    void flush() override {}
    void refresh() override;
    std::vector<std::string> close() override;

  protected:
    // How a write meets what the backing store holds when it is kept: decided then, never
    // from what this copy read earlier, however long the write waited.
    enum class Rule {
        Replace,   // the value replaces whatever the key holds
        AtLeast,   // a floor: the larger of it and the integer the key holds
        IfAbsent,  // a default: only where the key holds no value of its type
    };
    // A write on its way to the backing store.
    struct Write {
        Value value;
        Rule rule = Rule::Replace;
        // Set by the backend once the write is kept; `value` is then what the key holds (the
        // raised floor, or for a default that found a value, that value).
        bool kept = false;
        // A default that found the key holding a value, which it left alone.
        bool found = false;
    };
    using Writes = std::map<std::string, Write>;
    // What another copy changed: the key's value now, or nothing when it reads as absent.
    using Changes = std::map<std::string, std::optional<Value>>;

    // `values`: what the backend found when it opened; `in_trouble`: it could not open for
    // writing and has said so already.
    explicit CachedStore(std::map<std::string, Value> values = {}, bool in_trouble = false)
        : values_(std::move(values)), in_trouble_(in_trouble) {}

    // Keeps the writes, marking each that is kept; the rest are tried again with the next
    // write. False, with why, when any is left.
    virtual bool keep(Writes& writes, std::string* problem) = 0;
    // What other copies changed since the last look; false when nothing did (or it cannot
    // be known).
    virtual bool changes_since_last_look(Changes*) { return false; }
    // The first write refused after the store last took one (once a spell of trouble).
    virtual void tell_trouble(const std::string& /*key*/, const std::string& /*problem*/) {}
    // A write is kept again after trouble, together with everything kept meanwhile.
    virtual void tell_recovered() {}

    // One more try at the writes not kept yet (a backend's last chance, when it closes).
    void keep_what_is_waiting();
    // Before the last try of close(): room for the writes, where the backend can make some.
    virtual void make_room() {}
    // What the key holds once the write is kept, `now` being what the backing holds at that
    // moment (null: nothing of use).
    static Value decided(const Write& write, const Value* now);
    // A default that meets a value of its type, and leaves it.
    static bool finds_a_value(const Write& write, const Value* now);
    bool writes_waiting() const { return !waiting_.empty(); }
    // The value the store holds for a key, as this copy knows it.
    const Value* cached(const std::string& key) const;
    // What differs between every key and value the backing holds `now` and what this copy
    // knows: a backend that reads the backing whole tells its changes so.
    Changes differences_from(const std::map<std::string, Value>& now) const;

  private:
    // Tries the write at once, together with every earlier write still waiting; a floor over
    // a write of the key that still waits rises from it first. True when it was kept as a
    // default that found a value.
    bool write(const std::string& key, Write write);
    bool write_if_absent(const std::string& key, Value value);
    // The writes kept by this try, taken out of those waiting.
    Writes keep_waiting_writes();

    std::map<std::string, Value> values_;
    Writes waiting_;  // written by the game, not kept yet
    bool in_trouble_;
    std::string last_problem_;  // why the last try left writes waiting
};

// A store that forgets everything when the process ends: tests, and the fallback when the
// store file cannot be used.
class MemoryStore final : public CachedStore {
  protected:
    bool keep(Writes& writes, std::string*) override;
};

}  // namespace eng
