#pragma once
// What the phone's program runs the game with: the host activity's own methods through JNI,
// the package's files through SDL's file layer, the store in the app's own storage, the
// device's language, and no probe (the phone's build carries no HTTP client: the probe fails
// as with no network).

#include "engine/jni/jni_host.h"
#include "runner/backends.h"

namespace phone {

// `vm`: the Java VM the library was loaded into.
runner::Backends phone_backends(JavaVM* vm);

}  // namespace phone
