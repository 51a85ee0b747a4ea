/*
 * A mutex-guarded vector collects tasks, and run_all takes the whole batch at once.
 */
#include "engine/task_queue.h"

namespace eng {

void TaskQueue::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
}

void TaskQueue::run_all() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        due.swap(tasks_);
    }
    // Run unlocked, so a task may itself post without deadlock; that one waits for the next
    // run_all.
    for (auto& task : due) task();
}

size_t TaskQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

}  // namespace eng
