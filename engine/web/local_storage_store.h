#pragma once
// The store of a page: the browser's localStorage, which keeps a write once the call that made
// it returns, through a reload and a closed tab. Each key is one item, "NAME/KEY", holding
// "int:V" or "bool:true" / "bool:false", so a person can read it in the browser's own tools.
// Every tab of the page shares the items: a tab hears the others' writes (the browser's
// storage events) and takes them in at the next refresh.
//
// A floor (raise_int) also writes an item of its own beside the key's, "NAME/KEY>=V" holding
// "int:V", and the key reads as the largest of its item and its floors' items. Each tab reads
// its own copy of the storage, which hears another tab's write only a moment after it was
// made, and the last write to reach the browser is the one kept: two tabs raising one item a
// few milliseconds apart could leave the lower floor, where two floors' items leave both.
// A tab takes away only floors below one it can see, so the highest stays, and there are never
// more than the tabs that raised at once. A plain write of the key writes its item and takes
// its floors away. A store without floors' items (older builds kept none) reads as it did, and
// the key's own item holds the floor too, for those builds. A key's name never holds ">=".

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
    // Kept before it returns, a floor or a default against the key's items as they are at that
    // moment. A write the browser refuses (quota, storage taken away), a floor's item or the
    // key's, is tried again with the next write; the value holds until the page is closed.
    bool keep(Writes& writes, std::string* problem) override;
    // The keys whose items (their own or their floors') other tabs wrote since the last look,
    // read as they are now.
    bool changes_since_last_look(Changes* changes) override;
    void tell_trouble(const std::string& key, const std::string& problem) override;

  private:
    LocalStorageStore(std::string name, std::map<std::string, Value> values, bool available,
                      KeepsNothing keeps_nothing);

    std::string prefix_;
    // False when the browser keeps nothing for the page: nothing is tried.
    bool available_;
    KeepsNothing keeps_nothing_;
};

}  // namespace eng
