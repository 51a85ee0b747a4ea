#pragma once
// The one call from the host into the game: grant the rewards of the videos asked for so far.
// The host may call it on any thread; its store writes run on the game thread.

#include <jni.h>

// The export's name follows the JNI rule for the host class; the build spells it out.
#ifndef CARWASH_CALLCPP_SYMBOL
#error "CARWASH_CALLCPP_SYMBOL (the JNI export name of callCppMethod) is set by the build"
#endif

extern "C" JNIEXPORT void JNICALL CARWASH_CALLCPP_SYMBOL(JNIEnv* env, jobject host);

namespace bridge {

// What the host's call does, on the game thread: for cars 2 to 7 in turn, a car whose video
// was asked for gets its unlock key written true, and flushed.
void grant_pending_rewards();

// The host's call from this process (the desktop host and the runner's `reward`): posts the
// work to the game thread and returns once it is posted.
void call_cpp_method_from_host();

}  // namespace bridge
