#pragma once
// The engine that runs one game: the director and its scenes, the frame's scheduler and
// actions, input, pictures and particle definitions, the services and the trace.

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/events.h"

namespace eng {

class ActionManager;
class AssetFiles;
class Audio;
class Director;
class EventDispatcher;
class HostCalls;
class HttpClient;
class KeyValueStore;
class Node;
class ParticleLibrary;
class Pictures;
class Scheduler;
class TaskQueue;

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of the running application; null when none runs.
    static Engine* current();
    // The engine of the running application; stops the program with a message when none runs,
    // since nodes that act or schedule need one.
    static Engine& require();

    Director& director() { return *director_; }
    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actions() { return *actions_; }
    EventDispatcher& dispatcher() { return *dispatcher_; }
    Pictures& pictures() { return *pictures_; }
    ParticleLibrary& particles() { return *particles_; }
    // Work posted from other threads, run at the start of the next frame.
    TaskQueue& tasks() { return *tasks_; }

    // The services, as the game sees them: every call is written to the trace and passed on
    // to the installed implementation (in-memory, silent and offline until replaced).
    KeyValueStore& store() { return *store_recorder_; }
    Audio& audio() { return *audio_recorder_; }
    HttpClient& http() { return *http_recorder_; }
    HostCalls& host() { return *host_recorder_; }
    void set_store(std::unique_ptr<KeyValueStore> store);
    void set_audio(std::unique_ptr<Audio> audio);
    void set_http(std::unique_ptr<HttpClient> http);
    void set_host(std::unique_ptr<HostCalls> host);
    // The store behind the recorder: what the platform reads or presets is not traced.
    KeyValueStore& raw_store() { return *store_; }

    // What happened in the frame being made, in order, until the frame loop hands it out.
    FrameEvents& events() { return events_; }

    // The device language as a two-letter code ("en" unless told).
    void set_device_language(std::string code) { language_ = std::move(code); }
    const std::string& device_language() const { return language_; }

    // Settings the platform hands the game (e.g. an address given on the command line).
    void set_setting(const std::string& key, std::string value) {
        settings_[key] = std::move(value);
    }
    // Empty when the platform gave none.
    std::string setting(const std::string& key) const {
        auto it = settings_.find(key);
        return it == settings_.end() ? std::string() : it->second;
    }

    // Where pictures, particle files and sounds are read from (regular files until replaced).
    AssetFiles& files() { return *files_; }
    void set_files(std::unique_ptr<AssetFiles> files);
    // The folder pictures, particle files and sounds are loaded from.
    void set_assets_root(const std::string& dir);
    const std::string& assets_root() const;

    // A line of the game's log: an event of the frame, and echoed to `echo` when set.
    void log_line(const std::string& line);
    void set_log_echo(std::FILE* echo) { log_echo_ = echo; }

    // An asset that could not be loaded: logged to the platform log and an event of the
    // frame, once a name.
    void report_missing_asset(const std::string& name);

    // A node is going: drop its schedules, actions and listeners.
    void forget(const Node* node);
    // Keeps a removed node until the end of the frame, so the callback that removed it can
    // finish; see apply_changes.
    void bury(std::unique_ptr<Node> node);
    // The one point of the frame where removals take effect: buried nodes are destroyed and
    // removed listeners dropped.
    void apply_changes();
    // Ends every scene while the engine can still be reached; called before destruction.
    void shutdown();

  private:
    FrameEvents events_;
    std::string language_ = "en";
    std::FILE* log_echo_ = nullptr;
    std::set<std::string> missing_reported_;
    std::map<std::string, std::string> settings_;

    // Declared before the scene graph, so that they outlive every node that uses them.
    std::unique_ptr<AssetFiles> files_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<HostCalls> host_;
    std::unique_ptr<KeyValueStore> store_recorder_;
    std::unique_ptr<Audio> audio_recorder_;
    std::unique_ptr<HttpClient> http_recorder_;
    std::unique_ptr<HostCalls> host_recorder_;
    std::unique_ptr<TaskQueue> tasks_;
    std::unique_ptr<Pictures> pictures_;
    std::unique_ptr<ParticleLibrary> particles_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<EventDispatcher> dispatcher_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    // Last, so that scenes go first.
    std::unique_ptr<Director> director_;
};

}  // namespace eng
