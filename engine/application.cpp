#include "engine/application.h"

#include <cstdio>
#include <cstdlib>

#include "engine/director.h"
#include "engine/engine.h"

namespace eng {

namespace {
// The one registered object of the engine: everything else is reached through it.
Application* g_instance = nullptr;
}  // namespace

Application::Application() {
    if (g_instance) {
        std::fprintf(stderr, "engine: a second application was started\n");
        std::abort();
    }
    g_instance = this;
    engine_ = std::make_unique<Engine>();
    engine_alive_ = true;
}

Application::~Application() {
    // Scenes end while the engine can still be reached, so their nodes can let go of it.
    engine_->shutdown();
    engine_alive_ = false;
    engine_.reset();
    g_instance = nullptr;
}

Application* Application::instance() {
    return g_instance;
}

void Application::set_animation_interval(double seconds) {
    engine_->director().set_animation_interval(seconds);
}

}  // namespace eng
