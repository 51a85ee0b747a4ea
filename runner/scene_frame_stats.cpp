/*
 * Files each frame time under the class name of the scene running at that moment, and turns the
 * collected times into percentiles when asked. add() fills a list of name and histogram pairs;
 * report() only reads that list, so taking a report does not reset or end the collection.
 */
#include "runner/scene_frame_stats.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/log.h"

namespace runner {

void SceneFrameStats::add(const eng::Director& director, double ms) {
    const eng::Scene* scene = director.running_scene();
    const std::string name = scene ? scene->screen_class() : "-";
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const auto& entry) { return entry.first == name; });
    // A new name goes at the end, and a scene that comes back later adds to its earlier row.
    if (it == scenes_.end()) it = scenes_.insert(scenes_.end(), {name, {}});
    it->second.add(ms);
}

std::string SceneFrameStats::report() const {
    std::string text = "carwash: stats: per scene, " + measure_ + ", in ms\n";
    text += eng::format("carwash: stats:   %-16s %8s %8s %8s %8s %8s\n", "scene", "frames", "p50",
                        "p95", "p99", "worst");
    for (const auto& [name, times] : scenes_) {
        const eng::FrameTimeSummary s = times.summary();
        text +=
            eng::format("carwash: stats:   %-16s %8ld %8.2f %8.2f %8.2f %8.2f\n",
                        name.empty() ? "-" : name.c_str(), s.frames, s.p50, s.p95, s.p99, s.worst);
    }
    if (scenes_.empty()) text += "carwash: stats:   no frame ran\n";
    return text;
}

}  // namespace runner
