#pragma once
// The store of a page: the browser's localStorage, which keeps a write once the call that made
// it returns, through a reload and a closed tab. Each key is one item, "NAME/KEY", holding
// "int:V" or "bool:true" / "bool:false", so a person can read it in the browser's own tools.
// Every tab of the page shares the items: a tab hears the others' writes (the browser's
// storage events) and takes them in at the next refresh.

#include <functional>
#include <memory>
#include <string>

#include "engine/services/store.h"

namespace eng {

class LocalStorageStore final : public CachedStore {
  public:
    // Told, once, that the browser keeps nothing the game writes (private mode, storage
    // switched off, full): the page says so where a grown-up sees it.
    using KeepsNothing = std::function<void()>;

    // The store kept under `name`. A browser that keeps nothing for the page (private mode,
    // storage switched off) gets a store that plays from memory, said once on the console.
    // Never null, never throws.
    static std::unique_ptr<KeyValueStore> open(const std::string& name,
                                               KeepsNothing keeps_nothing = {});

  protected:
    // Kept before it returns, a floor against the item as it is at that moment. A write the
    // browser refuses (quota, storage taken away) is tried again with the next write; the value
    // holds until the page is closed.
    bool keep(Writes& writes, std::string* problem) override;
    // The items other tabs wrote since the last look, read as they are now.
    bool changes_since_last_look(Changes* changes) override;
    void tell_trouble(const std::string& key, const std::string& problem) override;

  private:
    LocalStorageStore(std::string name, std::map<std::string, Value> values, bool available,
                      KeepsNothing keeps_nothing);
    // The item of a key as it is now: its value, nothing when it is absent or no value.
    std::optional<Value> read_item(const std::string& key) const;

    std::string prefix_;
    // False when the browser keeps nothing for the page: nothing is tried.
    bool available_;
    KeepsNothing keeps_nothing_;
};

}  // namespace eng
