// The ad network on Android: Google Mobile Ads (banner, interstitial, rewarded, app open), its User
// Messaging Platform for consent, and the mediated network's consent flags, through AdsBridge.java. Java
// answers on the UI thread; every answer is handed to the game's thread before it is acted on.
#include "platform/Log.h"
#include "platform/mobile/MainThreadQueue.h"
#include "platform/mobile/PhoneAdNetwork.h"
#include "platform/mobile/android/AndroidServices.h"
#include "platform/mobile/android/Jni.h"

namespace wobble {

namespace {

// JNI class name, with slashes instead of dots; it must name the same class as the exported
// functions at the end of the file.
constexpr const char* kBridge = "com/wobbleroo/pet/AdsBridge";

// Declared ahead because the class's constructor and destructor set g_ads, which therefore has to
// exist before the class body.
class AndroidAdNetwork;
// Set by the constructor and cleared by the destructor, so it stands for one live network at a
// time. Queued work goes through it instead of holding a pointer, as the network may be gone when
// the work runs.
AndroidAdNetwork* g_ads = nullptr;  // game thread only

class AndroidAdNetwork : public PhoneAdNetwork {
public:
    AndroidAdNetwork() { g_ads = this; }
    ~AndroidAdNetwork() override { g_ads = nullptr; }

    bool IsNetworkAvailable() const override {
        return jni::CallStaticBool(kBridge, "isNetworkAvailable", "()Z");
    }
    void Initialize(std::function<void()> done) override {
        // The callback waits here until nativeInitialized brings the answer to OnInitialized. A
        // second call before that replaces it.
        initialized_ = std::move(done);
        jni::CallStatic(kBridge, "initialize", "()V");
    }
    void Load(AdFormat format, const std::string& unit_id,
              std::function<void(AdId, const std::string&)> done) override {
        // The id is made before the call and travels to Java as the ad's handle; nativeLoaded
        // brings it back, and FinishLoad uses it to find the waiting callback.
        const AdId id = Add(format, std::move(done));
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        if (!jni::CallStatic(kBridge, "load", "(JILjava/lang/String;)V", static_cast<jlong>(id),
                             static_cast<jint>(format), jni::Java(env, unit_id)))
            MainThreadQueue::Post([id] {
                if (g_ads) g_ads->FinishLoad(id, "the ad SDK could not be called");
            });
    }
    AdId CreateBanner(const std::string& unit_id) override {
        // No load callback is given: creating a banner does not load it, which is LoadBanner's
        // work with the id returned here.
        const AdId id = Add(AdFormat::Banner);
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        jni::CallStatic(kBridge, "createBanner", "(JLjava/lang/String;)V", static_cast<jlong>(id),
                        jni::Java(env, unit_id));
        return id;
    }
    void LoadBanner(AdId banner) override {
        if (Has(banner)) jni::CallStatic(kBridge, "loadBanner", "(J)V", static_cast<jlong>(banner));
    }
    void Show(AdId ad, std::function<void()> reward_earned) override {
        // BeginShow keeps the reward callback and decides whether the ad can show, so Java is
        // asked only for an ad that was loaded.
        if (BeginShow(ad, std::move(reward_earned))) jni::CallStatic(kBridge, "show", "(J)V", static_cast<jlong>(ad));
    }
    void Destroy(AdId ad) override {
        // Forget succeeds once per id, so a second Destroy, or one for an ad already dropped after
        // a failed load, does not reach Java.
        if (Forget(ad)) jni::CallStatic(kBridge, "destroy", "(J)V", static_cast<jlong>(ad));
    }

    void RequestConsentInfoUpdate(bool under_age, std::function<void(const std::string&)> done) override {
        consent_updated_ = std::move(done);
        jni::CallStatic(kBridge, "requestConsentInfoUpdate", "(Z)V", static_cast<jboolean>(under_age));
    }
    ConsentStatus GetConsentStatus() const override {
        // UMP's ConsentInformation.ConsentStatus: UNKNOWN 0, NOT_REQUIRED 1, REQUIRED 2, OBTAINED 3.
        JNIEnv* env = jni::Env();
        jclass c = nullptr;
        jmethodID m = jni::StaticMethod(env, kBridge, "consentStatus", "()I", &c);
        // If the method was not found, 0 stands in and ends as Unknown. After the call the failure
        // check comes before the value is used, since a JNI result means nothing while an
        // exception is pending.
        const jint status = m ? env->CallStaticIntMethod(c, m) : 0;
        if (jni::Failed(env, "consentStatus")) return ConsentStatus::Unknown;
        switch (status) {
            case 1: return ConsentStatus::NotRequired;
            case 2: return ConsentStatus::Required;
            case 3: return ConsentStatus::Obtained;
            default: return ConsentStatus::Unknown;
        }
    }
    bool IsConsentFormAvailable() const override {
        return jni::CallStaticBool(kBridge, "isConsentFormAvailable", "()Z");
    }
    void LoadAndShowConsentFormIfRequired(std::function<void(const std::string&)> done) override {
        consent_form_ = std::move(done);
        jni::CallStatic(kBridge, "loadAndShowConsentFormIfRequired", "()V");
    }
    bool HasAdConsent() const override { return jni::CallStaticBool(kBridge, "hasAdConsent", "()Z"); }
    void SetMediationConsent(const std::string& key, bool value) override {
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        jni::CallStatic(kBridge, "setMediationConsent", "(Ljava/lang/String;Z)V", jni::Java(env, key),
                        static_cast<jboolean>(value));
    }

    // ---- answers from Java, on the game's thread
    void OnInitialized() {
        // The callback is moved into a local before it runs, so it may call Initialize again and
        // have its new callback stored without overwriting the function being executed. The two
        // consent answers work the same way.
        if (auto done = std::move(initialized_)) done();
    }
    void OnConsentUpdated(const std::string& error) {
        if (auto done = std::move(consent_updated_)) done(error);
    }
    void OnConsentForm(const std::string& error) {
        if (auto done = std::move(consent_form_)) done(error);
    }

private:
    std::function<void()> initialized_;
    std::function<void(const std::string&)> consent_updated_, consent_form_;
};

template <typename Fn>
void OnGameThread(Fn fn) {
    // Carries fn to the game's thread and drops it if the network has been destroyed by then. The
    // posted lambda is not mutable, so fn must be callable as const.
    MainThreadQueue::Post([fn = std::move(fn)] {
        if (g_ads) fn(*g_ads);
    });
}

}  // namespace

std::unique_ptr<AdNetwork> MakeAndroidAdNetwork() { return std::make_unique<AndroidAdNetwork>(); }

}  // namespace wobble

using wobble::AndroidAdNetwork;
using wobble::jni::Text;

extern "C" {

// The JVM finds these functions by name, built from package, class and method, so a rename on
// either side must be made on both.
JNIEXPORT void JNICALL Java_com_wobbleroo_pet_AdsBridge_nativeInitialized(JNIEnv*, jclass) {
    wobble::OnGameThread([](AndroidAdNetwork& ads) { ads.OnInitialized(); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_AdsBridge_nativeLoaded(JNIEnv* env, jclass, jlong id, jstring error) {
    // Text runs while the capture is built, still on Java's thread: env belongs to that thread and
    // the jstring is valid only during this call, so neither may be captured.
    wobble::OnGameThread([id, e = Text(env, error)](AndroidAdNetwork& ads) { ads.FinishLoad(id, e); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_AdsBridge_nativeEvent(JNIEnv* env, jclass, jlong id, jstring event,
                                                                     jstring detail, jlong value) {
    // One entry point serves all ad events; the name in ev tells Dispatch which one it is, and
    // value arrives there as value_micros.
    wobble::OnGameThread([id, ev = Text(env, event), d = Text(env, detail), value](AndroidAdNetwork& ads) {
        ads.Dispatch(id, ev, d, value);
    });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_AdsBridge_nativeBannerSize(JNIEnv*, jclass, jlong id, jint height,
                                                                          jint screen_w, jint screen_h) {
    wobble::OnGameThread(
        [=](AndroidAdNetwork& ads) { ads.SetBannerHeight(id, height, screen_w, screen_h); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_AdsBridge_nativeConsentUpdated(JNIEnv* env, jclass, jstring error) {
    wobble::OnGameThread([e = Text(env, error)](AndroidAdNetwork& ads) { ads.OnConsentUpdated(e); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_AdsBridge_nativeConsentForm(JNIEnv* env, jclass, jstring error) {
    wobble::OnGameThread([e = Text(env, error)](AndroidAdNetwork& ads) { ads.OnConsentForm(e); });
}

}  // extern "C"
