/*
 * Condenses frame times into percentiles and a worst value along two paths: an exact one that
 * sorts the values, and a histogram that only counts them by bin. Both paths get their ranks from
 * rank_index, and RecentFrameTimes hands its window to the exact one.
 */
#include "engine/frame_stats.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The nearest-rank index of `fraction` (0 < fraction <= 1) among `count` sorted values.
std::size_t rank_index(double fraction, long count) {
    // With 0.95 of 10 values, ceil(9.5) gives rank 10 and so index 9. The count must be at least 1
    // for the clamp; both summaries return early when there is nothing to rank.
    const auto rank = static_cast<long>(std::ceil(fraction * static_cast<double>(count)));
    return static_cast<std::size_t>(std::clamp(rank, 1L, count) - 1);
}

}  // namespace

FrameTimeSummary summarize_frame_times(std::vector<double> ms) {
    FrameTimeSummary s;
    s.frames = static_cast<long>(ms.size());
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    s.p50 = ms[rank_index(0.50, s.frames)];
    s.p95 = ms[rank_index(0.95, s.frames)];
    s.p99 = ms[rank_index(0.99, s.frames)];
    s.worst = ms.back();
    return s;
}

FrameTimeHistogram::FrameTimeHistogram() : bins_(kBins + 1, 0) {}

void FrameTimeHistogram::add(double ms) {
    // A clock that went back or a NaN counts as no time at all.
    if (!(ms > 0)) ms = 0;
    const double bin = std::floor(ms / kBinMs);
    // 12.34 ms goes to bin 123. The comparison is made on the double, before the cast, so a time
    // too large for an index lands in the last bin.
    bins_[bin < static_cast<double>(kBins) ? static_cast<std::size_t>(bin) : kBins] += 1;
    ++count_;
    worst_ = std::max(worst_, ms);
}

double FrameTimeHistogram::percentile(double fraction) const {
    const std::size_t wanted = rank_index(fraction, count_) + 1;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < kBins; ++i) {
        seen += bins_[i];
        // The top of the bin, but never past the worst time itself.
        if (seen >= wanted) return std::min(static_cast<double>(i + 1) * kBinMs, worst_);
    }
    // The wanted rank lies in the last bin, which has no top edge to report.
    return worst_;
}

FrameTimeSummary FrameTimeHistogram::summary() const {
    FrameTimeSummary s;
    s.frames = count_;
    if (count_ == 0) return s;
    s.p50 = percentile(0.50);
    s.p95 = percentile(0.95);
    s.p99 = percentile(0.99);
    s.worst = worst_;
    return s;
}

void RecentFrameTimes::add(double at_seconds, double ms) {
    times_.emplace_back(at_seconds, ms);
    while (!times_.empty() && times_.front().first < at_seconds - seconds_) times_.pop_front();
}

FrameTimeSummary RecentFrameTimes::summary(double now_seconds) const {
    // Filtered again here because add trims only against its own latest moment, and `now_seconds`
    // may be well past that.
    std::vector<double> ms;
    for (const auto& [at, time] : times_)
        if (at >= now_seconds - seconds_) ms.push_back(time);
    return summarize_frame_times(std::move(ms));
}

}  // namespace eng
