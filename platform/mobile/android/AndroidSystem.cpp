// The rest of the phone on Android, through SystemBridge.java: local notifications (AlarmManager and a
// receiver that posts them), the share sheet, the browser, Firebase Analytics, the vibrator, the package
// manager, quitting, and the assets unpacked from the APK. Then OpenPhonePlatform puts them together.
#include <SDL.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/JsonText.h"
#include "platform/Log.h"
#include "platform/mobile/MainThreadQueue.h"
#include "platform/mobile/android/AndroidServices.h"
#include "platform/mobile/android/Jni.h"

namespace wobble {

namespace {

using json = nlohmann::json;
// Slashes here suit JNI signatures; AppClass turns them into dots before it asks the class loader.
constexpr const char* kBridge = "com/wobbleroo/pet/SystemBridge";

// Answers that come back from Java by a request number.
std::map<long, std::function<void(bool)>> g_waiting;  // game thread only
// Raised before use, so the first request is 1 and 0 is never handed out on the way up.
long g_last_request = 0;

// Parks a callback under a fresh number that travels to Java and comes back through nativeAnswer.
// An empty callback is stored too, since Answer checks for that.
long Wait(std::function<void(bool)> done) {
    g_waiting[++g_last_request] = std::move(done);
    return g_last_request;
}

// Settles a request at most once. An unknown or already answered number is ignored, so if request
// 7 is answered false and then true, its callback hears only false.
void Answer(long request, bool value) {
    auto it = g_waiting.find(request);
    if (it == g_waiting.end()) return;
    // Taken out and erased before it runs, because the callback may itself call Wait or Answer and
    // change the map.
    auto done = std::move(it->second);
    g_waiting.erase(it);
    if (done) done(value);
}

// The keys must stay the same as those in NotificationFrom, which reads notifications back from
// Java's JSON.
json NotificationJson(const LocalNotification& n) {
    return {{"id", n.id}, {"title", n.title}, {"text", n.text}, {"data", n.data}, {"fire_utc_ms", n.fire_utc_ms}};
}

// A field of another kind reads as 0, never throws.
std::int64_t JsonInteger(const json& j, const char* name) {
    auto it = j.find(name);
    // The number must be stored as an integer: 12 reads as 12, while 12.0 and "12" both read as 0.
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// Used for the pending list, the last response and the live callback alike. A missing id or time
// becomes 0 and the entry is still returned, so callers check only that the JSON is an object.
LocalNotification NotificationFrom(const json& j) {
    LocalNotification n;
    n.id = static_cast<int>(JsonInteger(j, "id"));
    n.title = JsonText(j, "title");
    n.text = JsonText(j, "text");
    n.data = JsonText(j, "data");
    n.fire_utc_ms = JsonInteger(j, "fire_utc_ms");
    return n;
}

class AndroidNotifications;
// Lets the free JNI function at the end reach the service object. It holds one pointer, and any
// instance's destructor clears it, so keep a single instance alive at a time.
AndroidNotifications* g_notifications = nullptr;

class AndroidNotifications : public NotificationService {
public:
    AndroidNotifications() { g_notifications = this; }
    ~AndroidNotifications() override { g_notifications = nullptr; }

    void SetupChannel(const NotificationChannel& channel) override {
        JNIEnv* env = jni::Env();
        // Frees the strings made for the call when the method returns; the game thread doesn't go
        // back to Java between calls, so they would otherwise pile up.
        jni::LocalFrame frame(env);
        jni::CallStatic(kBridge, "setupChannel", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                        jni::Java(env, channel.id), jni::Java(env, channel.name),
                        jni::Java(env, channel.description));
        // Schedule sends this id with each notification, so the channel has to be set up before
        // anything is scheduled.
        channel_ = channel.id;
    }
    void RequestPermission(std::function<void(bool)> done) override {
        // Wait runs while the arguments are built, so the callback is registered before Java can
        // answer. The cast matters because the J in the signature reads 64 bits from the variadic
        // call, and long has only 32 on 32-bit Android.
        jni::CallStatic(kBridge, "requestNotificationPermission", "(J)V", static_cast<jlong>(Wait(std::move(done))));
    }
    void Schedule(const LocalNotification& n) override {
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        // The channel goes separately from the JSON, as LocalNotification's fields sent here don't
        // include it.
        jni::CallStatic(kBridge, "schedule", "(Ljava/lang/String;Ljava/lang/String;)V",
                        jni::Java(env, channel_), jni::Java(env, NotificationJson(n).dump()));
    }
    void Cancel(int id) override { jni::CallStatic(kBridge, "cancel", "(I)V", static_cast<jint>(id)); }
    std::vector<LocalNotification> Pending() const override {
        // The last argument turns parse exceptions off: a failed call gives "", which parses to a
        // discarded value and so ends as an empty list.
        const auto list = json::parse(jni::CallStaticText(kBridge, "pending", "()Ljava/lang/String;"), nullptr, false);
        std::vector<LocalNotification> out;
        if (list.is_array())
            for (const auto& j : list)
                if (j.is_object()) out.push_back(NotificationFrom(j));
        return out;
    }
    // Java is asked at once, but the callback is queued so that it doesn't run inside this call.
    // Anything other than a JSON object, a failed call included, is answered with nullopt.
    void LastResponded(std::function<void(std::optional<LocalNotification>)> done) override {
        const auto last =
            json::parse(jni::CallStaticText(kBridge, "lastResponded", "()Ljava/lang/String;"), nullptr, false);
        std::optional<LocalNotification> answer;
        if (last.is_object()) answer = NotificationFrom(last);
        MainThreadQueue::Post([done = std::move(done), answer] {
            if (done) done(answer);
        });
    }
    void ClearBadge() override { jni::CallStatic(kBridge, "clearDelivered", "()V"); }

private:
    std::string channel_;
};

class AndroidShareSheet : public ShareSheet {
public:
    void ShareUrl(const std::string& url, std::function<void(bool)> done) override {
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        // Registered before the call, so that an answer arriving straight away already finds its
        // entry.
        const long request = Wait(std::move(done));
        // When the call itself fails, the request is answered false from the queue. Going through
        // Answer rather than calling the callback directly also removes the entry from the map.
        if (!jni::CallStatic(kBridge, "share", "(JLjava/lang/String;)V", static_cast<jlong>(request),
                             jni::Java(env, url)))
            MainThreadQueue::Post([request] { Answer(request, false); });
    }
};

class AndroidBrowser : public Browser {
public:
    // The URL check comes first, so a refused link never reaches Java. Refused, failed and opened
    // links all end in the same queued callback, with true only for the last.
    void OpenUrl(const std::string& url, std::function<void(bool)> done) override {
        std::string why;
        bool opened = false;
        if (!IsAllowedBrowserUrl(url, &why)) {
            Log::Warn("browser", "refused a link: " + why);
        } else {
            JNIEnv* env = jni::Env();
            jni::LocalFrame frame(env);
            opened = jni::CallStaticBool(kBridge, "openUrl", "(Ljava/lang/String;)Z", jni::Java(env, url));
            if (!opened) Log::Warn("browser", "nothing on the phone could open the link");
        }
        MainThreadQueue::Post([done = std::move(done), opened] {
            if (done) done(opened);
        });
    }
};

class FirebaseAnalytics : public AnalyticsService {
public:
    // Only asks Java a yes-or-no question; a call that fails counts as not ready.
    void CheckAndFixDependencies(std::function<void(bool)> done) override {
        const bool ok = jni::CallStaticBool(kBridge, "analyticsReady", "()Z");
        MainThreadQueue::Post([done = std::move(done), ok] {
            if (done) done(ok);
        });
    }
    // Shares the three-string Java method by sending an empty parameter and value.
    void LogEvent(const std::string& name) override { LogEvent(name, "", ""); }
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override {
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        jni::CallStatic(kBridge, "logEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                        jni::Java(env, name), jni::Java(env, parameter), jni::Java(env, value));
    }
};

class AndroidVibration : public Vibration {
public:
    bool Available() override { return jni::CallStaticBool(kBridge, "canVibrate", "()Z"); }
    void Vibrate(int duration_ms, int amplitude) override {
        // Zero and negative lengths end here, without a call to Java.
        if (duration_ms <= 0) return;
        // Android's amplitudes run from 1 to 255, so 0 becomes 1 and 300 becomes 255. An amplitude
        // of 0 therefore still vibrates, at the weakest level.
        jni::CallStatic(kBridge, "vibrate", "(JI)V", static_cast<jlong>(duration_ms),
                        static_cast<jint>(std::clamp(amplitude, 1, 255)));
    }
};

class AndroidInstalledApps : public InstalledApps {
public:
    bool IsInstalled(const std::string& package_name) override {
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        // A failed call also reads as false, so false doesn't prove that the package is absent.
        return jni::CallStaticBool(kBridge, "isInstalled", "(Ljava/lang/String;)Z", jni::Java(env, package_name));
    }
};

// The game's loop ends after the frame; SDLActivity finishes the activity once SDL_main returns.
class AndroidQuit : public AppQuit {
public:
    void Quit() override {
        Log::Info("app", "the player quit");
        SDL_Event e{};
        e.type = SDL_QUIT;
        // SDL copies the event into its queue, so the local variable may go out of scope.
        SDL_PushEvent(&e);
    }
};

}  // namespace

// Builds the services first, then unpacks the assets, since the certificate path is derived from
// their folder. A failed unpacking is logged and leaves assets_dir empty; the platform is returned
// all the same, so the caller has to check it.
PhonePlatform OpenPhonePlatform() {
    PhonePlatform p;
    p.ads = MakeAndroidAdNetwork();
    p.store = MakeAndroidStore();
    p.notifications = std::make_unique<AndroidNotifications>();
    p.share = std::make_unique<AndroidShareSheet>();
    p.browser = std::make_unique<AndroidBrowser>();
    p.analytics = std::make_unique<FirebaseAnalytics>();
    p.vibration = std::make_unique<AndroidVibration>();
    p.apps = std::make_unique<AndroidInstalledApps>();
    p.quit = std::make_unique<AndroidQuit>();
    // The APK's assets are no files; they are unpacked once per app version into internal storage.
    p.assets_dir = jni::CallStaticText(kBridge, "unpackAssets", "()Ljava/lang/String;");
    if (p.assets_dir.empty()) Log::Error("app", "the assets could not be unpacked");
    // Stays empty when there is no assets folder, rather than becoming the absolute path
    // "/certs/ca-certificates.crt".
    p.ca_bundle_path = p.assets_dir.empty() ? "" : p.assets_dir + "/certs/ca-certificates.crt";
    // Stores the function itself; no receipt is checked here.
    p.receipt_check = AndroidReceiptHolds;
    return p;
}

}  // namespace wobble

using wobble::jni::Text;

extern "C" {

// A permission question or a share sheet answered (request number, yes or no).
JNIEXPORT void JNICALL Java_com_wobbleroo_pet_SystemBridge_nativeAnswer(JNIEnv*, jclass, jlong request,
                                                                        jboolean value) {
    // The callback map has no lock, so the answer is carried to the game thread instead of being
    // looked up on Java's thread. Both captured values are plain numbers and outlive this call.
    wobble::MainThreadQueue::Post([request, value] { wobble::Answer(request, value == JNI_TRUE); });
}

// A notification fell due while the game runs.
JNIEXPORT void JNICALL Java_com_wobbleroo_pet_SystemBridge_nativeNotificationReceived(JNIEnv* env, jclass,
                                                                                      jstring notification) {
    // The text is copied out now, because the jstring and env are valid only during this native
    // call and on this thread.
    wobble::MainThreadQueue::Post([text = Text(env, notification)] {
        const auto j = nlohmann::json::parse(text, nullptr, false);
        // Checked when the queued task runs, not when it is posted, since the service may be
        // destroyed in between.
        if (wobble::g_notifications && j.is_object())
            wobble::g_notifications->OnReceived.Invoke(wobble::NotificationFrom(j));
    });
}

}  // extern "C"
