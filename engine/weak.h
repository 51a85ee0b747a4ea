#pragma once
// Weak handles to nodes: anything that can outlive a node (an HTTP answer, a task posted from
// another thread, a pending removal) holds one of these and checks it before use.

#include <memory>

namespace eng {

class Node;

template <class T>
class Weak {
  public:
    Weak() = default;
    explicit Weak(std::shared_ptr<Node*> ref) : ref_(std::move(ref)) {}

    // Null once the node is gone.
    T* get() const { return ref_ && *ref_ ? static_cast<T*>(*ref_) : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

  private:
    std::shared_ptr<Node*> ref_;
};

}  // namespace eng
