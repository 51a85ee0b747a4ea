#pragma once
// Frame times, as a player feels them: how far apart the frames shown were (or, with nothing
// shown, how long each frame's work took), summed up as percentiles and the worst. A whole run
// is kept as a histogram of bounded size; the last few seconds exactly, for a live figure.

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace eng {

struct FrameTimeSummary {
    long frames = 0;  // how many times went in
    // Milliseconds; nearest rank, so each is a time that was seen. 0 when there were none.
    double p50 = 0, p95 = 0, p99 = 0, worst = 0;
};

// The summary of `ms`, exact.
FrameTimeSummary summarize_frame_times(std::vector<double> ms);

// A run's frame times in bins of a tenth of a millisecond up to half a second (and one bin for
// longer), the worst kept exactly: a percentile is the top of its bin, never more than 0.1 ms
// above the time itself, in a fixed 20 KB however long the run.
class FrameTimeHistogram {
  public:
    FrameTimeHistogram();
    void add(double ms);
    FrameTimeSummary summary() const;

    static constexpr double kBinMs = 0.1;
    static constexpr std::size_t kBins = 5000;

  private:
    double percentile(double fraction) const;

    std::vector<unsigned> bins_;  // the last one holds everything from kBins * kBinMs on
    long count_ = 0;
    double worst_ = 0;
};

// The frame times of the last `seconds`: each time with the moment it ended.
class RecentFrameTimes {
  public:
    explicit RecentFrameTimes(double seconds) : seconds_(seconds) {}
    // `at_seconds` never goes back.
    void add(double at_seconds, double ms);
    // The times of the `seconds` up to `now_seconds`.
    FrameTimeSummary summary(double now_seconds) const;
    double seconds() const { return seconds_; }

  private:
    double seconds_;
    std::deque<std::pair<double, double>> times_;  // (ended at, ms), oldest first
};

}  // namespace eng
