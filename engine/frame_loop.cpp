/*
 * Drives the game's fixed steps and passes each frame's events to the readers. tick asks the pacer
 * over and over whether to step, draw or wait; step gathers input from the feed and then the
 * platform, runs the stepper and hands out the events. undrawn_ remembers a frame made but not
 * shown, and finished_ stops both tick and step until resume clears it.
 */
#include "engine/frame_loop.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/engine.h"

namespace eng {

FrameLoop::FrameLoop(Application& app) : app_(app), stepper_(app), pacer_(kFixedStep) {}

void FrameLoop::set_early_seconds(double seconds) {
    // The new pacer forgets its due time and undrawn steps; before the first tick nothing is lost,
    // since tick then calls start.
    pacer_ = FramePacer(kFixedStep, FramePacer::kMostStepsPerDraw, FramePacer::kMostStepsBehind,
                        seconds);
}

bool FrameLoop::launch() {
    const bool launched = stepper_.launch();
    // Done before the result is looked at, so readers also get the events of a launch that was
    // refused.
    hand_out();
    undrawn_ = true;
    if (!launched) finished_ = true;
    return launched;
}

void FrameLoop::add_reader(FrameReader* reader) {
    (reader->reads_as_it_happens() ? live_readers_ : readers_).push_back(reader);
    listen();
}

void FrameLoop::remove_reader(FrameReader* reader) {
    readers_.erase(std::remove(readers_.begin(), readers_.end(), reader), readers_.end());
    live_readers_.erase(std::remove(live_readers_.begin(), live_readers_.end(), reader),
                        live_readers_.end());
    listen();
}

void FrameLoop::listen() {
    FrameEvents& events = app_.engine().events();
    events.set_kept(!readers_.empty());
    if (live_readers_.empty()) {
        // Null rather than a callback looping over nobody: FrameEvents::wanted tests it to tell
        // whether an event need be made at all.
        events.set_live(nullptr);
        return;
    }
    events.set_live([this](const GameEvent& event) {
        for (FrameReader* live : live_readers_) live->read_one(frame(), event);
    });
}

FrameLoop::~FrameLoop() {
    FrameEvents& events = app_.engine().events();
    // The callback holds this loop's address and the engine outlives the loop, so it must go
    // first.
    events.set_live(nullptr);
    events.set_kept(false);
}

std::int64_t FrameLoop::frame() const {
    return app_.engine().director().frame();
}

double FrameLoop::seconds_now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void FrameLoop::hand_out() {
    FrameEvents& events = app_.engine().events();
    if (events.empty()) return;
    // Taken out before any reader runs, so an event recorded while they read waits for the next
    // hand-out.
    const std::vector<GameEvent> happened = events.take();
    // A reader may come or go while it reads (a soak that stops): the list is read as it was.
    const std::vector<FrameReader*> readers = readers_;
    for (FrameReader* reader : readers) reader->read(frame(), happened);
}

bool FrameLoop::step() {
    if (finished_) return false;
    std::vector<InputEvent> input;
    // With frame() at 7 the feed is asked for frame 8, while the hand-out below still reports 7.
    const std::int64_t next = frame() + 1;
    const bool fed = !feed_ || feed_->feed(next, &input);
    // What the feed did between the frames (a dump, a shot) belongs to the frame before.
    hand_out();
    if (!fed) {
        finished_ = true;
        return false;
    }
    if (platform_ && !platform_->take_input(app_.engine(), &input)) {
        finished_ = true;
        return false;
    }
    if (times_) {
        // Times the stepper alone, without gathering input or handing out events.
        const double started = seconds_now();
        stepper_.run_frame(input);
        times_->step_took(app_.engine().director(), (seconds_now() - started) * 1000.0);
    } else {
        stepper_.run_frame(input);
    }
    hand_out();
    // Readers hear this even after a frame without events, for which hand_out calls nobody.
    if (!readers_.empty()) {
        const std::vector<FrameReader*> readers = readers_;
        for (FrameReader* reader : readers) reader->stepped(frame());
    }
    undrawn_ = true;
    return true;
}

void FrameLoop::present() {
    if (!platform_) return;
    platform_->present(app_.engine());
    undrawn_ = false;
    const double shown = seconds_now();
    // last_shown_ is -1 until a frame has been shown, so the first one gives no interval.
    if (times_ && last_shown_ >= 0)
        times_->shown_after(app_.engine().director(), (shown - last_shown_) * 1000.0);
    last_shown_ = shown;
}

void FrameLoop::present_if_undrawn() {
    if (undrawn_) present();
}

double FrameLoop::tick(double now) {
    if (finished_) return -1;
    if (!paced_) {
        // Frame 0 (the launch) is drawn first; frame 1 is due one step later.
        pacer_.start(now);
        paced_ = true;
    }
    for (;;) {
        // Asked again before each step, so a hold can also begin partway through catching up.
        if (platform_ && !platform_->may_step()) {
            // Held: the frame made so far is shown, and stays.
            present_if_undrawn();
            return kFixedStep;
        }
        // If the next step was due 2.5 steps ago, three steps run and then one draw. The 0
        // returned brings the caller straight back, and that call answers with a wait of half a
        // step.
        switch (pacer_.next(now)) {
            case FramePacer::Action::Step:
                if (!step()) {
                    present_if_undrawn();
                    return -1;
                }
                break;
            case FramePacer::Action::Draw:
                present();
                return 0;
            case FramePacer::Action::Wait:
                return pacer_.wait_seconds(now);
        }
    }
}

}  // namespace eng
