#pragma once
// Services that record every call as an event of the frame and pass it on to the
// implementation behind them, so a windowed run and a headless run tell the same events.

#include <memory>

#include "engine/services/audio.h"
#include "engine/services/host.h"
#include "engine/services/http.h"
#include "engine/services/store.h"

namespace eng {

class Engine;

std::unique_ptr<KeyValueStore> record_store(Engine& engine, KeyValueStore& inner);
std::unique_ptr<Audio> record_audio(Engine& engine, Audio& inner);
std::unique_ptr<HttpClient> record_http(Engine& engine, HttpClient& inner);
std::unique_ptr<HostCalls> record_host(Engine& engine, HostCalls& inner);

}  // namespace eng
