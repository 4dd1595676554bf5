/*
 * Looks up the app's Java classes and static methods, converts strings, and turns Java exceptions
 * into logged failures. The call templates in the header go through StaticMethod, which gets the
 * class from AppClass, and then ask Failed whether the call threw. Classes are cached for the life
 * of the process, while method IDs are looked up on each call.
 */
#include "platform/mobile/android/Jni.h"

#include <SDL_system.h>

#include <map>

#include "platform/Log.h"

namespace wobble::jni {

JNIEnv* Env() { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); }

jclass AppClass(const char* name) {
    static std::map<std::string, jclass> cache;  // game thread only
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    JNIEnv* env = Env();
    LocalFrame frame(env);
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    jclass activity_class = env->GetObjectClass(activity);
    jmethodID get_loader = env->GetMethodID(activity_class, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallObjectMethod(activity, get_loader);
    // FindClass is enough here, as ClassLoader is a system class.
    jclass loader_class = env->FindClass("java/lang/ClassLoader");
    jmethodID load = env->GetMethodID(loader_class, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    // loadClass wants dots: "com/wobbleroo/pet/SystemBridge" becomes
    // "com.wobbleroo.pet.SystemBridge".
    std::string dotted = name;
    for (char& c : dotted)
        if (c == '/') c = '.';
    auto cls = static_cast<jclass>(env->CallObjectMethod(loader, load, Java(env, dotted)));
    env->DeleteLocalRef(activity);
    // A failure isn't cached, so the next call tries again.
    if (Failed(env, name) || !cls) return nullptr;
    // The local reference dies with the frame; only a global one can be kept in the cache.
    auto global = static_cast<jclass>(env->NewGlobalRef(cls));
    cache[name] = global;
    return global;
}

jmethodID StaticMethod(JNIEnv* env, const char* cls, const char* method, const char* signature, jclass* out) {
    *out = AppClass(cls);
    jmethodID m = *out ? env->GetStaticMethodID(*out, method, signature) : nullptr;
    if (!m) {
        // A failed lookup leaves an exception pending, which must be cleared before further JNI
        // calls.
        Failed(env, method);
        Log::Error("android", std::string("no method ") + cls + "." + method + signature);
    }
    return m;
}

std::string Text(JNIEnv* env, jstring s) {
    if (!s) return "";
    const char* chars = env->GetStringUTFChars(s, nullptr);
    // Copied before the release below, after which chars is invalid.
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

jstring Java(JNIEnv* env, const std::string& s) { return env->NewStringUTF(s.c_str()); }

bool Failed(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();  // to logcat
    env->ExceptionClear();
    Log::Error("android", std::string("a Java call failed: ") + what);
    return true;
}

}  // namespace wobble::jni
