#pragma once
// Work handed to the game thread from other threads, run at the start of the next frame.

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class TaskQueue {
  public:
    // Any thread.
    void post(std::function<void()> task);
    // Game thread: runs what was posted before the call, in the order posted.
    void run_all();
    // Any thread: how many tasks wait.
    size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace eng
