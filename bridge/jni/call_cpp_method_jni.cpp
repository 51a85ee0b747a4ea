// The host's native method, as the phone's Java side finds it: exported under the JNI name
// of `callCppMethod` in the host activity's class. Only the library the host loads has it.

#include <jni.h>

#include "bridge/call_cpp_method.h"

// The export's name follows the JNI rule for the host class; the build spells it out.
#ifndef CARWASH_CALLCPP_SYMBOL
#error "CARWASH_CALLCPP_SYMBOL (the JNI export name of callCppMethod) is set by the build"
#endif

extern "C" JNIEXPORT void JNICALL CARWASH_CALLCPP_SYMBOL(JNIEnv*, jobject) {
    bridge::call_cpp_method_from_host();
}
