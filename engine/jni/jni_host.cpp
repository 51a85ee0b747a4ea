#include "engine/jni/jni_host.h"

#include <jni.h>

#include "engine/application.h"
#include "engine/log.h"

namespace eng {

namespace {

class JniHost final : public HostCalls {
  public:
    explicit JniHost(JavaVM* vm) : vm_(vm) {}

    bool find(const HostCall& call) override {
        JNIEnv* env = attach();
        if (!env) return false;
        jclass cls = nullptr;
        const jmethodID method = look_up(env, call, &cls);
        // The class may have been found and the method not, so the reference is released whatever
        // the answer. On an attached native thread no return to Java would free it.
        if (cls) env->DeleteLocalRef(cls);
        return method != nullptr;
    }

    HostResult call_static(const HostCall& call) override {
        JNIEnv* env = attach();
        if (!env) return {};
        jclass cls = nullptr;
        const jmethodID method = look_up(env, call, &cls);
        HostResult result;
        if (method) {
            result.found = true;
            invoke(env, cls, method, call, &result);
            // A pending exception has to be cleared before this thread makes further JNI lookups.
            // `found` stays true after a throw, since the method existed and was called.
            if (env->ExceptionCheck()) {
                platform_log("JniHelper", "%s threw; the game goes on", call.method.c_str());
                env->ExceptionClear();
            }
        }
        if (cls) env->DeleteLocalRef(cls);
        return result;
    }

  private:
    // The calling thread's environment, attaching it to the VM if it is not yet.
    JNIEnv* attach() {
        if (!vm_) return nullptr;
        JNIEnv* env = nullptr;
        // GetEnv reports JNI_EDETACHED for a thread the VM does not know yet. Once attached, the
        // thread gets its environment straight from GetEnv on later calls.
        const jint state = vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
        if (state == JNI_OK) return env;
        if (state == JNI_EDETACHED &&
            vm_->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
            return env;
        platform_log("JniHelper", "cannot attach this thread to the Java VM");
        return nullptr;
    }

    // Null when the class or the method is missing; the pending exception is cleared.
    static jmethodID look_up(JNIEnv* env, const HostCall& call, jclass* cls) {
        *cls = env->FindClass(call.class_path.c_str());
        if (!*cls) {
            env->ExceptionClear();
            platform_log("JniHelper", "Failed to find class %s", call.class_path.c_str());
            return nullptr;
        }
        const jmethodID method =
            env->GetStaticMethodID(*cls, call.method.c_str(), call.signature.c_str());
        // `*cls` stays set on this path, so the caller still has a reference to release although
        // the result is null.
        if (!method) {
            env->ExceptionClear();
            platform_log("JniHelper", "Failed to find static method id of %s %s",
                         call.method.c_str(), call.signature.c_str());
        }
        return method;
    }

    static void invoke(JNIEnv* env, jclass cls, jmethodID method, const HostCall& call,
                       HostResult* result) {
        // The JNI function and its arguments must match the Java signature, as varargs are not
        // checked by the compiler. Signatures other than these two are called as void without
        // arguments, so a new shape needs its own branch. A missing long argument is sent as 0.
        if (call.signature == "()F") {
            result->float_result = env->CallStaticFloatMethod(cls, method);
        } else if (call.signature == "(J)V") {
            env->CallStaticVoidMethod(cls, method,
                                      static_cast<jlong>(call.long_argument.value_or(0)));
        } else {
            env->CallStaticVoidMethod(cls, method);
        }
    }

    JavaVM* vm_;
};

}  // namespace

// A null `vm` is accepted: attach then yields no environment, find answers false and call_static
// invokes nothing.
std::unique_ptr<HostCalls> make_jni_host(JavaVM* vm) {
    return std::make_unique<JniHost>(vm);
}

namespace {

// What the start hook leaves for the program: the process's VM and the game's application.
// Raw on purpose: the application is never freed, not even as the process ends, when what it
// would let go of (the VM, the drawing surface) is already gone.
JavaVM* g_loaded_vm = nullptr;
Application* g_loaded_application = nullptr;

}  // namespace

JavaVM* loaded_vm() {
    return g_loaded_vm;
}

std::unique_ptr<Application> take_loaded_application() {
    Application* app = g_loaded_application;
    g_loaded_application = nullptr;
    return std::unique_ptr<Application>(app);
}

}  // namespace eng

// The start hook, run by the VM as it loads the library: once a process. (Returning the
// version matters too: without it the VM takes the library for one written against the oldest
// JNI.)
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    eng::g_loaded_vm = vm;
    if (!eng::Application::instance())
        eng::g_loaded_application = eng::start_application().release();
    return JNI_VERSION_1_6;
}
