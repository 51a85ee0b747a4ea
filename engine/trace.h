#pragma once
// Where the engine reports what happens, one event at a time: the runner writes these as the
// frame-stamped event trace. The default sink drops everything.

#include <string_view>

namespace eng {

class TraceSink {
  public:
    virtual ~TraceSink() = default;
    // `kind` is one word ("log", "scene", "store", ...); `payload` the rest of the line.
    virtual void event(std::string_view kind, std::string_view payload) = 0;
};

class NullTrace final : public TraceSink {
  public:
    void event(std::string_view, std::string_view) override {}
};

}  // namespace eng
