#pragma once
// Host calls through the Java Native Interface: static methods of a Java class, looked up by
// name and type signature, called on whatever thread asks (attached to the VM when needed).

#include <memory>

#include "engine/services/host.h"

struct JavaVM_;
typedef JavaVM_ JavaVM;

namespace eng {

// `vm` is the process's Java VM; it outlives the host calls.
std::unique_ptr<HostCalls> make_jni_host(JavaVM* vm);

}  // namespace eng
