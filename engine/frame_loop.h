#pragma once
// The one owner of a frame, for every program that plays the game: a program calls the loop
// when its platform gives it time, and the loop runs the fixed steps that real time has made
// due, has the platform draw the frame, and says when it wants to be called again. A headless
// run steps it back to back instead. What the platform does for it is narrow: hand over the
// input that came, say whether a step may run, show a frame.
//
// Each step: the feed's input for the frame (a script's touch, the host's reward), then the
// platform's, then the step itself (GameStepper), then the frame's events to every reader.

#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/events.h"
#include "engine/frame_pacer.h"
#include "engine/platform.h"

namespace eng {

class Application;
class Director;
class Engine;

// What a program's platform does for the loop: a desktop window, a page's canvas, a phone.
class FramePlatform {
  public:
    virtual ~FramePlatform() = default;
    // Appends what the player did since the last call, in the order it came. False once the
    // player has closed the game (or the program was asked to end): no step runs after.
    virtual bool take_input(Engine& engine, std::vector<InputEvent>* input) = 0;
    // Whether a step may run now: a page still fetching what the next frame opens holds the
    // game, and the screen keeps the last frame.
    virtual bool may_step() { return true; }
    // Draws the frame the steps so far have made, and shows it.
    virtual void present(Engine& engine) = 0;
};

// What else starts a frame besides the player's input: a script's commands, the host's rewards.
class FrameFeed {
  public:
    virtual ~FrameFeed() = default;
    // Before the step into frame `frame`: appends that frame's input. False once the feed has
    // given its last frame and the run is to end: that step does not run.
    virtual bool feed(std::int64_t frame, std::vector<InputEvent>* input) = 0;
};

// Who hears what happened: the trace writer, a page, the soak.
class FrameReader {
  public:
    virtual ~FrameReader() = default;
    // A reader that must keep the events in step with what else the process writes (the
    // trace, beside the log or a tool watching the program's files) reads each event the
    // moment it happens, one at a time; the others read the frame's list after each step.
    virtual bool reads_as_it_happens() const { return false; }
    // What happened since the last reading, in order; all of it belongs to frame `frame`.
    virtual void read(std::int64_t /*frame*/, const std::vector<GameEvent>& /*events*/) {}
    // A reader that reads as it happens: one event, the moment it happened in frame `frame`.
    virtual void read_one(std::int64_t frame, const GameEvent& event) { read(frame, {event}); }
    // Frame `frame` has been stepped, and its events read.
    virtual void stepped(std::int64_t /*frame*/) {}
};

// Where a program keeps the frames' times, when it keeps them.
class FrameTimes {
  public:
    virtual ~FrameTimes() = default;
    // One step's own work, in milliseconds.
    virtual void step_took(const Director& /*director*/, double /*ms*/) {}
    // The time since the frame shown before, in milliseconds.
    virtual void shown_after(const Director& /*director*/, double /*ms*/) {}
};

class FrameLoop {
  public:
    explicit FrameLoop(Application& app);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // How far ahead of its time a step may run: a platform that is called once a screen
    // refresh wants some (FramePacer says why); one that waits for itself, none.
    void set_early_seconds(double seconds);
    // Frame 0: the launch. False when the game refused to start; the loop is then finished.
    bool launch();
    // The platform the frames come from and go to (not owned; it outlives the loop's use of
    // it). Without one a run is headless: no input of its own, nothing shown.
    void set_platform(FramePlatform* platform) { platform_ = platform; }
    // Not owned; it outlives the loop's use of it. Null: no feed.
    void set_feed(FrameFeed* feed) { feed_ = feed; }
    // Readers are told in the order they were added. Not owned; each is removed before it
    // goes, and the loop goes before the application it runs.
    void add_reader(FrameReader* reader);
    void remove_reader(FrameReader* reader);
    void set_times(FrameTimes* times) { times_ = times; }

    // The platform has time at `now` (seconds on a clock that never goes back): runs the steps
    // due and draws. How long the program may wait before the next call, 0 to one step; less
    // than 0 once the loop is finished.
    double tick(double now);
    // One step at once, whatever the time (a headless run; a page telling a hidden tab at
    // once). False when none ran: the feed ended or the player closed the game.
    bool step();
    // Shows the frame made so far, when it has not been shown.
    void present_if_undrawn();
    // Hands out what happened since the last hand-out: a dump between steps, the game's last
    // words at its end.
    void hand_out();
    // No step runs from now on.
    void finish() { finished_ = true; }
    // A finished loop runs again, paced afresh from its next tick (a phone's new activity goes
    // on with the same game).
    void resume() {
        finished_ = false;
        paced_ = false;
        undrawn_ = true;
    }
    bool finished() const { return finished_; }
    // The last frame made.
    std::int64_t frame() const;

  private:
    void present();
    // Has the engine keep events, and tell them as they come, for the readers there are now.
    void listen();
    double seconds_now() const;

    Application& app_;
    GameStepper stepper_;
    FramePacer pacer_;
    FramePlatform* platform_ = nullptr;
    FrameFeed* feed_ = nullptr;
    FrameTimes* times_ = nullptr;
    std::vector<FrameReader*> readers_;
    std::vector<FrameReader*> live_readers_;
    bool paced_ = false;
    bool undrawn_ = false;
    bool finished_ = false;
    double last_shown_ = -1;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace eng
