// Frame times summed up: nearest-rank percentiles and the worst, exactly for a few seconds and
// within a tenth of a millisecond for a whole run.

#include "engine/frame_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace eng {
namespace {

// 100 frames: 96 smooth ones, three a little late, one stall.
std::vector<double> a_second_and_a_half() {
    std::vector<double> ms(96, 16.7);
    ms.insert(ms.end(), {20.0, 25.0, 33.4, 120.0});
    return ms;
}

TEST(FrameStats, PercentilesAreTimesThatWereSeen) {
    struct Case {
        const char* what;
        std::vector<double> ms;
        FrameTimeSummary expected;
    };
    const Case cases[] = {
        {"no frames at all", {}, {0, 0, 0, 0, 0}},
        {"one frame is every percentile", {40}, {1, 40, 40, 40, 40}},
        {"100 frames: the 95th is the 95th slowest from the bottom, the 99th the 99th",
         a_second_and_a_half(),
         {100, 16.7, 16.7, 33.4, 120.0}},
        {"order does not matter", {30, 10, 20}, {3, 20, 30, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameTimeSummary s = summarize_frame_times(c.ms);
        EXPECT_EQ(s.frames, c.expected.frames);
        EXPECT_DOUBLE_EQ(s.p50, c.expected.p50);
        EXPECT_DOUBLE_EQ(s.p95, c.expected.p95);
        EXPECT_DOUBLE_EQ(s.p99, c.expected.p99);
        EXPECT_DOUBLE_EQ(s.worst, c.expected.worst);
    }
}

TEST(FrameStats, AWholeRunIsWithinATenthOfAMillisecondOfExact) {
    FrameTimeHistogram histogram;
    std::vector<double> all;
    // An hour at 60 frames a second, with some frames late and one very long stall.
    for (int i = 0; i < 216000; ++i) {
        const double ms = i % 500 == 0 ? 16.7 + (i % 7) * 4.9 : 16.6 + (i % 3) * 0.05;
        histogram.add(ms);
        all.push_back(ms);
    }
    histogram.add(2500.0);
    all.push_back(2500.0);
    const FrameTimeSummary exact = summarize_frame_times(all);
    const FrameTimeSummary binned = histogram.summary();
    EXPECT_EQ(binned.frames, exact.frames);
    for (auto [b, e] :
         {std::pair{binned.p50, exact.p50}, {binned.p95, exact.p95}, {binned.p99, exact.p99}}) {
        EXPECT_GE(b, e);
        EXPECT_LE(b, e + FrameTimeHistogram::kBinMs);
    }
    EXPECT_DOUBLE_EQ(binned.worst, 2500.0) << "past the last bin the worst is still exact";
    FrameTimeHistogram odd;
    odd.add(-3);
    odd.add(std::nan(""));
    EXPECT_EQ(odd.summary().frames, 2) << "a clock that went back counts as no time";
    EXPECT_DOUBLE_EQ(odd.summary().worst, 0);
}

TEST(FrameStats, RecentTimesForgetWhatIsOlderThanTheirSeconds) {
    RecentFrameTimes recent(5.0);
    for (int i = 0; i < 600; ++i) recent.add(i / 60.0, i == 30 ? 200.0 : 16.7);
    // At 10 s only the frames of 5 s to 10 s count: the stall at 0.5 s is gone.
    const FrameTimeSummary now = recent.summary(10.0);
    EXPECT_EQ(now.frames, 300);
    EXPECT_DOUBLE_EQ(now.worst, 16.7);
    // With nothing new for a while the old frames age out of the summary too.
    EXPECT_EQ(recent.summary(100.0).frames, 0);
}

}  // namespace
}  // namespace eng
