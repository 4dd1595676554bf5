#pragma once
// Calls from the game's thread into the Java side (com.wobbleroo.pet.*), and the strings between them.
// Android only.
#include <jni.h>

#include <string>

namespace wobble::jni {

// The game thread's JNIEnv (SDL attached the thread).
JNIEnv* Env();
// One of the app's classes ("com/wobbleroo/pet/AdsBridge"), found through the activity's class loader
// (FindClass on a native thread sees only the system's classes); a global reference, cached.
jclass AppClass(const char* name);
std::string Text(JNIEnv* env, jstring s);
// A local reference; the caller's frame frees it.
jstring Java(JNIEnv* env, const std::string& s);
// Logs and clears a pending Java exception; true when there was one.
bool Failed(JNIEnv* env, const char* what);

// A static method of an app class, with its class; nullptr (logged) when either is missing.
jmethodID StaticMethod(JNIEnv* env, const char* cls, const char* method, const char* signature, jclass* out);

// Calls a static method of an app class; void, boolean and String results, answered false or "" (logged)
// when the call fails.
template <typename... Args>
bool CallStatic(const char* cls, const char* method, const char* signature, Args... args) {
    JNIEnv* env = Env();
    jclass c = nullptr;
    jmethodID m = StaticMethod(env, cls, method, signature, &c);
    if (!m) return false;
    env->CallStaticVoidMethod(c, m, args...);
    return !Failed(env, method);
}
template <typename... Args>
bool CallStaticBool(const char* cls, const char* method, const char* signature, Args... args) {
    JNIEnv* env = Env();
    jclass c = nullptr;
    jmethodID m = StaticMethod(env, cls, method, signature, &c);
    if (!m) return false;
    const jboolean r = env->CallStaticBooleanMethod(c, m, args...);
    return !Failed(env, method) && r == JNI_TRUE;
}
template <typename... Args>
std::string CallStaticText(const char* cls, const char* method, const char* signature, Args... args) {
    JNIEnv* env = Env();
    jclass c = nullptr;
    jmethodID m = StaticMethod(env, cls, method, signature, &c);
    if (!m) return "";
    auto r = static_cast<jstring>(env->CallStaticObjectMethod(c, m, args...));
    if (Failed(env, method)) return "";
    std::string out = Text(env, r);
    env->DeleteLocalRef(r);
    return out;
}

// Keeps the local references made in one call from piling up on a thread that never returns to Java.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 16) : env_(env) { env_->PushLocalFrame(capacity); }
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }

private:
    JNIEnv* env_;
};

}  // namespace wobble::jni
