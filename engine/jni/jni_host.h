#pragma once
// Host calls through the Java Native Interface: static methods of a Java class, looked up by
// name and type signature, called on whatever thread asks (attached to the VM when needed).

#include <memory>

#include "engine/services/host.h"

struct JavaVM_;
typedef JavaVM_ JavaVM;

namespace eng {

class Application;

// `vm` is the process's Java VM; it outlives the host calls.
std::unique_ptr<HostCalls> make_jni_host(JavaVM* vm);

// The library's start hook is its JNI_OnLoad: when the host loads the library it keeps the VM
// and makes the game's one application (start_application), and nothing else of the game runs
// until the host asks.

// The Java VM the library was loaded into; null before it was.
JavaVM* loaded_vm();
// The application the start hook made, handed over once to the program that runs the game,
// which never frees it; null after that, and before the library was loaded.
std::unique_ptr<Application> take_loaded_application();

}  // namespace eng
