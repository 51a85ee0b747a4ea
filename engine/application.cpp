#include "engine/application.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/task_queue.h"

namespace eng {

namespace {
// The one registered object of the engine: everything else is reached through it.
Application* g_instance = nullptr;

// The running game's task queue, as other threads reach it. A post holds the lock for as long
// as it touches the queue, and the application takes the queue away under the same lock
// before the engine goes, so no post can meet a queue being destroyed.
std::mutex g_inbox_mutex;
TaskQueue* g_inbox = nullptr;

void open_inbox(TaskQueue* queue) {
    std::lock_guard<std::mutex> lock(g_inbox_mutex);
    g_inbox = queue;
}
}  // namespace

Application::Application() {
    if (g_instance) {
        std::fprintf(stderr, "engine: a second application was started\n");
        std::abort();
    }
    g_instance = this;
    engine_ = std::make_unique<Engine>();
    engine_alive_ = true;
    open_inbox(&engine_->tasks());
}

Application::~Application() {
    open_inbox(nullptr);
    // Scenes end while the engine can still be reached, so their nodes can let go of it.
    engine_->shutdown();
    engine_alive_ = false;
    engine_.reset();
    g_instance = nullptr;
}

Application* Application::instance() {
    return g_instance;
}

bool Application::post_to_game_thread(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(g_inbox_mutex);
    if (!g_inbox) return false;
    g_inbox->post(std::move(task));
    return true;
}

void Application::set_animation_interval(double seconds) {
    engine_->director().set_animation_interval(seconds);
}

}  // namespace eng
