#pragma once
// The one call from the host into the game: grant the rewards of the videos asked for so far.
// The host may call it on any thread; its store writes run on the game thread. On a phone the
// call arrives through the library's JNI export (bridge/jni/); the desktop and the web host
// make it in-process.

namespace bridge {

// What the host's call does, on the game thread: for cars 2 to 7 in turn, a car whose video
// was asked for gets its unlock key written true, and flushed.
void grant_pending_rewards();

// The host's call, from any thread: posts the work to the game thread and returns once it is
// posted. While no game runs the call is dropped, with a line in the log.
void call_cpp_method_from_host();

}  // namespace bridge
