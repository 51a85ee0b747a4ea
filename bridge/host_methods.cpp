#include "bridge/host_methods.h"

#include <iterator>

namespace bridge {

namespace {

// host_method() and operation_row() index the tables by their enumerations.
constexpr bool rows_in_enumeration_order() {
    for (std::size_t i = 0; i < std::size(kHostMethods); ++i)
        if (static_cast<std::size_t>(kHostMethods[i].id) != i) return false;
    for (std::size_t i = 0; i < std::size(kOperations); ++i)
        if (static_cast<std::size_t>(kOperations[i].operation) != i) return false;
    return true;
}
static_assert(rows_in_enumeration_order(), "a row of the host's tables is out of place");
static_assert(std::size(kHostMethods) ==
                  static_cast<std::size_t>(HostMethodId::showLeaderboard) + 1,
              "every host method has a row");
static_assert(std::size(kOperations) == static_cast<std::size_t>(Operation::showLeaderboard) + 1,
              "every operation has a row");

// The Java class declares each name once: a second row of the same name would be an overload
// the host does not have.
constexpr bool names_unique() {
    for (std::size_t i = 0; i < std::size(kHostMethods); ++i)
        for (std::size_t j = i + 1; j < std::size(kHostMethods); ++j)
            if (std::string_view(kHostMethods[i].name) == kHostMethods[j].name) return false;
    return true;
}
static_assert(names_unique(), "two rows of the host's methods have the same name");

// The JNI host calls a method by the shape of its signature, and knows these three.
constexpr bool signatures_known() {
    for (const HostMethod& method : kHostMethods) {
        const std::string_view signature = method.signature;
        if (signature != "()V" && signature != "()F" && signature != "(J)V") return false;
    }
    return true;
}
static_assert(signatures_known(), "a host method's signature is not one the JNI host can call");

}  // namespace

const HostMethod* find_host_method(std::string_view name, std::string_view signature) {
    for (const HostMethod& method : kHostMethods)
        if (name == method.name && signature == method.signature) return &method;
    return nullptr;
}

}  // namespace bridge
