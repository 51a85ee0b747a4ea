/*
 * Carries out host calls over JNI: it gets the calling thread's environment, resolves the class
 * and static method by name, picks the JNI call from the signature and clears an exception the
 * Java side threw. find stops after the lookup, while call_static goes on to invoke. Both own the
 * local class reference that look_up hands out and must release it.
 */
#include "engine/jni/jni_host.h"

#include <jni.h>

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

}  // namespace eng

// Without it the VM takes the library for one written against the oldest JNI.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
    return JNI_VERSION_1_6;
}
