#pragma once
// The store of a page: the browser's localStorage, which keeps a write once the call that made
// it returns, through a reload and a closed tab. Each key is one item, "NAME/KEY", holding
// "int:V" or "bool:true" / "bool:false", so a person can read it in the browser's own tools.

#include <memory>
#include <string>

#include "engine/services/store.h"

namespace eng {

class LocalStorageStore final : public CachedStore {
  public:
    // The store kept under `name`. A browser that keeps nothing for the page (private mode,
    // storage switched off) gets a store that plays from memory, said once on the console.
    // Never null, never throws.
    static std::unique_ptr<KeyValueStore> open(const std::string& name);

  protected:
    // Kept before it returns. A write the browser refuses (quota, storage taken away) is said
    // once, and later writes are still tried; the value holds until the page is closed.
    void keep(const std::string& key, const Value& value) override;

  private:
    LocalStorageStore(std::string name, std::map<std::string, Value> values, bool available);

    std::string prefix_;
    // False when the browser keeps nothing for the page: nothing is tried.
    bool available_;
    bool told_refusal_ = false;
};

}  // namespace eng
