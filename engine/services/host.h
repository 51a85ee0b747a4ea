#pragma once
// Calls into the host activity: static methods looked up by class, name and type signature.

#include <cstdint>
#include <optional>
#include <string>

namespace eng {

struct HostCall {
    std::string class_path;  // slash-separated
    std::string method;
    std::string signature;  // "()V", "()F" or "(J)V"
    std::optional<std::int64_t> long_argument;
};

struct HostResult {
    // False when the class or the method could not be found; nothing was called.
    bool found = false;
    // The answer of a "()F" method.
    float float_result = 0;
};

class HostCalls {
  public:
    virtual ~HostCalls() = default;
    // Whether the class and a static method of that name and signature exist.
    virtual bool find(const HostCall& call) = 0;
    // Looks the method up and calls it; `found` is false when the lookup failed.
    virtual HostResult call_static(const HostCall& call) = 0;
};

// A host with no activity class: every lookup fails.
class MissingHost final : public HostCalls {
  public:
    bool find(const HostCall&) override { return false; }
    HostResult call_static(const HostCall&) override { return {}; }
};

}  // namespace eng
