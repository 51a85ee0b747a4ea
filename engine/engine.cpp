/*
 * Builds and owns the parts of one running game and connects them. Each service sits behind a
 * recorder made for it, and the game's calls go through that recorder. Removed nodes collect in
 * graveyard_ until apply_changes() destroys them, so a callback can remove its own node and still
 * return. shutdown() ends the scenes while the other parts still exist.
 */
#include "engine/engine.h"

#include <cstdlib>

#include "engine/action_manager.h"
#include "engine/application.h"
#include "engine/asset_file.h"
#include "engine/director.h"
#include "engine/dispatcher.h"
#include "engine/excerpt.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/pictures.h"
#include "engine/scheduler.h"
#include "engine/services/recording.h"
#include "engine/task_queue.h"

namespace eng {

Engine::Engine()
    : files_(make_regular_files()),
      tasks_(std::make_unique<TaskQueue>()),
      pictures_(std::make_unique<Pictures>()),
      particles_(std::make_unique<ParticleLibrary>(*this)),
      scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      dispatcher_(std::make_unique<EventDispatcher>(events_)),
      director_(std::make_unique<Director>(*this)) {
    // Installed through the setters so that the recorders exist from the start; store(), audio(),
    // http() and host() dereference them without a check.
    set_store(std::make_unique<MemoryStore>());
    set_audio(std::make_unique<SilentAudio>());
    set_http(std::make_unique<OfflineHttp>());
    set_host(std::make_unique<MissingHost>());
    pictures_->set_missing_reporter(
        [this](const std::string& name) { report_missing_asset(name); });
}

Engine::~Engine() {
    shutdown();
}

Engine* Engine::current() {
    Application* app = Application::instance();
    return app ? app->engine_if_running() : nullptr;
}

Engine& Engine::require() {
    Engine* e = current();
    if (!e) {
        std::fprintf(stderr, "engine: a node acted with no application running\n");
        std::abort();
    }
    return *e;
}

void Engine::set_files(std::unique_ptr<AssetFiles> files) {
    if (files) files_ = std::move(files);
}

void Engine::set_store(std::unique_ptr<KeyValueStore> store) {
    // The recorder is built on a reference to the store, so it goes before the store it refers to.
    // A reference obtained earlier from store() is invalid after this call. The three setters
    // below keep the same order.
    store_recorder_.reset();
    store_ = std::move(store);
    store_recorder_ = record_store(*this, *store_);
}

void Engine::set_audio(std::unique_ptr<Audio> audio) {
    audio_recorder_.reset();
    audio_ = std::move(audio);
    audio_recorder_ = record_audio(*this, *audio_);
}

void Engine::set_http(std::unique_ptr<HttpClient> http) {
    http_recorder_.reset();
    http_ = std::move(http);
    http_recorder_ = record_http(*this, *http_);
}

void Engine::set_host(std::unique_ptr<HostCalls> host) {
    host_recorder_.reset();
    host_ = std::move(host);
    host_recorder_ = record_host(*this, *host_);
}

void Engine::set_assets_root(const std::string& dir) {
    pictures_->set_root(dir);
}

const std::string& Engine::assets_root() const {
    return pictures_->root();
}

void Engine::log_line(const std::string& line) {
    if (events_.wanted()) events_.record(Happening{"log", line});
    if (log_echo_) {
        std::fprintf(log_echo_, "%s\n", line.c_str());
        std::fflush(log_echo_);
    }
}

void Engine::report_missing_asset(const std::string& name) {
    // insert() reports false for a name already in the set, so repeated failures stay quiet.
    if (!missing_reported_.insert(name).second) return;
    platform_log("assets", "cannot load %s from %s; it will show nothing",
                 quoted_excerpt(name).c_str(),
                 quoted_excerpt(assets_root().empty() ? "." : assets_root()).c_str());
    events_.record(AssetMissing{name});
}

void Engine::forget(const Node* node) {
    // Must happen before the node is destroyed: listener entries hold their owner as a bare
    // pointer, and the dispatcher asks it is_running() for entries not marked dead.
    scheduler_->unschedule_all(node);
    actions_->stop_all(node);
    dispatcher_->remove_listeners_of(node);
}

void Engine::bury(std::unique_ptr<Node> node) {
    graveyard_.push_back(std::move(node));
}

void Engine::apply_changes() {
    // Destroying a node may bury others (a screen removing its panel as it goes).
    while (!graveyard_.empty()) {
        // Moved to a local list, so a destructor that calls bury() adds to graveyard_ and not to
        // the list being destroyed. If one node buries a second as it goes, the second is
        // destroyed in the next pass.
        std::vector<std::unique_ptr<Node>> dead = std::move(graveyard_);
        graveyard_.clear();
        dead.clear();
    }
    // Comes last, so that listeners marked dead while nodes were being destroyed are erased in the
    // same call.
    dispatcher_->compact();
}

void Engine::shutdown() {
    // Scenes go first, since ending them may bury more nodes for apply_changes() to destroy.
    if (director_) director_->end_all_scenes();
    apply_changes();
}

}  // namespace eng
