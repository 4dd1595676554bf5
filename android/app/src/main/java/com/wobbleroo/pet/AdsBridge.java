package com.wobbleroo.pet;

import android.app.Activity;
import android.content.SharedPreferences;
import android.net.ConnectivityManager;
import android.net.Network;
import android.net.NetworkCapabilities;
import android.util.DisplayMetrics;
import android.view.Gravity;
import android.view.View;
import android.widget.FrameLayout;

import androidx.annotation.NonNull;

import com.google.android.gms.ads.AdError;
import com.google.android.gms.ads.AdListener;
import com.google.android.gms.ads.AdRequest;
import com.google.android.gms.ads.AdSize;
import com.google.android.gms.ads.AdValue;
import com.google.android.gms.ads.AdView;
import com.google.android.gms.ads.FullScreenContentCallback;
import com.google.android.gms.ads.LoadAdError;
import com.google.android.gms.ads.MobileAds;
import com.google.android.gms.ads.OnPaidEventListener;
import com.google.android.gms.ads.appopen.AppOpenAd;
import com.google.android.gms.ads.interstitial.InterstitialAd;
import com.google.android.gms.ads.interstitial.InterstitialAdLoadCallback;
import com.google.android.gms.ads.rewarded.RewardedAd;
import com.google.android.gms.ads.rewarded.RewardedAdLoadCallback;
import com.google.android.ump.ConsentInformation;
import com.google.android.ump.ConsentRequestParameters;
import com.google.android.ump.UserMessagingPlatform;
import com.unity3d.ads.metadata.MetaData;

import java.util.HashMap;
import java.util.Map;

/**
 * Google Mobile Ads and its consent module for the game (platform/mobile/android/AndroidAds.cpp). The game
 * calls from its own thread; the SDK wants the UI thread, so every call is moved there, and every answer
 * goes back through a native method that hands it to the game's thread.
 */
final class AdsBridge {
    // AdFormat in platform/AdNetwork.h.
    private static final int BANNER = 0, INTERSTITIAL = 1, REWARDED = 2, APP_OPEN = 3;

    private static final Map<Long, Object> ads = new HashMap<>();  // UI thread only
    private static volatile ConsentInformation consent;

    private AdsBridge() {}

    static native void nativeInitialized();
    static native void nativeLoaded(long id, String error);
    static native void nativeEvent(long id, String event, String detail, long value);
    static native void nativeBannerSize(long id, int heightPx, int screenWidthPx, int screenHeightPx);
    static native void nativeConsentUpdated(String error);
    static native void nativeConsentForm(String error);

    private static void onUi(Runnable r) {
        Activity a = WobbleActivity.current();
        if (a != null) a.runOnUiThread(r);
    }

    static boolean isNetworkAvailable() {
        Activity a = WobbleActivity.current();
        if (a == null) return false;
        ConnectivityManager cm = a.getSystemService(ConnectivityManager.class);
        Network network = cm == null ? null : cm.getActiveNetwork();
        NetworkCapabilities caps = network == null ? null : cm.getNetworkCapabilities(network);
        return caps != null && caps.hasCapability(NetworkCapabilities.NET_CAPABILITY_INTERNET);
    }

    static void initialize() {
        onUi(() -> MobileAds.initialize(WobbleActivity.current(), status -> nativeInitialized()));
    }

    private static FullScreenContentCallback fullScreenEvents(final long id) {
        return new FullScreenContentCallback() {
            @Override public void onAdShowedFullScreenContent() { nativeEvent(id, "opened", "", 0); }
            @Override public void onAdDismissedFullScreenContent() {
                ads.remove(id);
                nativeEvent(id, "closed", "", 0);
            }
            @Override public void onAdFailedToShowFullScreenContent(@NonNull AdError error) {
                ads.remove(id);
                nativeEvent(id, "failed_to_show", error.getMessage(), 0);
            }
            @Override public void onAdImpression() { nativeEvent(id, "impression", "", 0); }
            @Override public void onAdClicked() { nativeEvent(id, "clicked", "", 0); }
        };
    }

    private static OnPaidEventListener paidEvents(final long id) {
        return (AdValue value) -> nativeEvent(id, "paid", value.getCurrencyCode(), value.getValueMicros());
    }

    private static void keep(long id, Object ad) {
        ads.put(id, ad);
        nativeLoaded(id, "");
    }

    static void load(final long id, final int format, final String unitId) {
        onUi(() -> {
            Activity a = WobbleActivity.current();
            AdRequest request = new AdRequest.Builder().build();
            switch (format) {
                case INTERSTITIAL:
                    InterstitialAd.load(a, unitId, request, new InterstitialAdLoadCallback() {
                        @Override public void onAdLoaded(@NonNull InterstitialAd ad) {
                            ad.setFullScreenContentCallback(fullScreenEvents(id));
                            ad.setOnPaidEventListener(paidEvents(id));
                            keep(id, ad);
                        }
                        @Override public void onAdFailedToLoad(@NonNull LoadAdError error) {
                            nativeLoaded(id, error.getMessage());
                        }
                    });
                    break;
                case REWARDED:
                    RewardedAd.load(a, unitId, request, new RewardedAdLoadCallback() {
                        @Override public void onAdLoaded(@NonNull RewardedAd ad) {
                            ad.setFullScreenContentCallback(fullScreenEvents(id));
                            ad.setOnPaidEventListener(paidEvents(id));
                            keep(id, ad);
                        }
                        @Override public void onAdFailedToLoad(@NonNull LoadAdError error) {
                            nativeLoaded(id, error.getMessage());
                        }
                    });
                    break;
                case APP_OPEN:
                    AppOpenAd.load(a, unitId, request, new AppOpenAd.AppOpenAdLoadCallback() {
                        @Override public void onAdLoaded(@NonNull AppOpenAd ad) {
                            ad.setFullScreenContentCallback(fullScreenEvents(id));
                            ad.setOnPaidEventListener(paidEvents(id));
                            keep(id, ad);
                        }
                        @Override public void onAdFailedToLoad(@NonNull LoadAdError error) {
                            nativeLoaded(id, error.getMessage());
                        }
                    });
                    break;
                default:
                    nativeLoaded(id, "not a full-screen format");
            }
        });
    }

    static void show(final long id) {
        onUi(() -> {
            Activity a = WobbleActivity.current();
            Object ad = ads.get(id);
            if (a == null || ad == null) {
                nativeEvent(id, "failed_to_show", "the ad is gone", 0);
            } else if (ad instanceof InterstitialAd) {
                ((InterstitialAd) ad).show(a);
            } else if (ad instanceof RewardedAd) {
                ((RewardedAd) ad).show(a, reward -> nativeEvent(id, "reward", reward.getType(), reward.getAmount()));
            } else if (ad instanceof AppOpenAd) {
                ((AppOpenAd) ad).show(a);
            }
        });
    }

    // A banner the width of the screen, anchored at the bottom over the game's view.
    static void createBanner(final long id, final String unitId) {
        onUi(() -> {
            Activity a = WobbleActivity.current();
            DisplayMetrics metrics = a.getResources().getDisplayMetrics();
            final AdView view = new AdView(a);
            view.setAdUnitId(unitId);
            AdSize size = AdSize.getCurrentOrientationAnchoredAdaptiveBannerAdSize(
                a, (int) (metrics.widthPixels / metrics.density));
            view.setAdSize(size);
            view.setVisibility(View.GONE);
            view.setOnPaidEventListener(paidEvents(id));
            view.setAdListener(new AdListener() {
                @Override public void onAdLoaded() {
                    view.setVisibility(View.VISIBLE);
                    nativeBannerSize(id, view.getAdSize().getHeightInPixels(a), metrics.widthPixels,
                                     metrics.heightPixels);
                    nativeEvent(id, "loaded", "", 0);
                }
                @Override public void onAdFailedToLoad(@NonNull LoadAdError error) {
                    nativeEvent(id, "load_failed", error.getMessage(), 0);
                }
                @Override public void onAdOpened() { nativeEvent(id, "opened", "", 0); }
                @Override public void onAdClosed() { nativeEvent(id, "closed", "", 0); }
                @Override public void onAdClicked() { nativeEvent(id, "clicked", "", 0); }
                @Override public void onAdImpression() { nativeEvent(id, "impression", "", 0); }
            });
            FrameLayout.LayoutParams params = new FrameLayout.LayoutParams(
                FrameLayout.LayoutParams.MATCH_PARENT, FrameLayout.LayoutParams.WRAP_CONTENT,
                Gravity.BOTTOM | Gravity.CENTER_HORIZONTAL);
            a.addContentView(view, params);
            ads.put(id, view);
        });
    }

    static void loadBanner(final long id) {
        onUi(() -> {
            Object ad = ads.get(id);
            if (ad instanceof AdView) ((AdView) ad).loadAd(new AdRequest.Builder().build());
        });
    }

    static void destroy(final long id) {
        onUi(() -> release(ads.remove(id)));
    }

    static void destroyAll() {
        for (Object ad : ads.values()) release(ad);
        ads.clear();
    }

    private static void release(Object ad) {
        if (!(ad instanceof AdView)) return;
        AdView view = (AdView) ad;
        if (view.getParent() instanceof android.view.ViewGroup)
            ((android.view.ViewGroup) view.getParent()).removeView(view);
        view.destroy();
    }

    // ---- consent (User Messaging Platform)

    static void requestConsentInfoUpdate(final boolean underAgeOfConsent) {
        onUi(() -> {
            Activity a = WobbleActivity.current();
            consent = UserMessagingPlatform.getConsentInformation(a);
            ConsentRequestParameters params =
                new ConsentRequestParameters.Builder().setTagForUnderAgeOfConsent(underAgeOfConsent).build();
            consent.requestConsentInfoUpdate(a, params, () -> nativeConsentUpdated(""),
                                             error -> nativeConsentUpdated(error.getMessage()));
        });
    }

    static int consentStatus() {
        ConsentInformation c = consent;
        return c == null ? ConsentInformation.ConsentStatus.UNKNOWN : c.getConsentStatus();
    }

    static boolean isConsentFormAvailable() {
        ConsentInformation c = consent;
        return c != null && c.isConsentFormAvailable();
    }

    static void loadAndShowConsentFormIfRequired() {
        onUi(() -> UserMessagingPlatform.loadAndShowConsentFormIfRequired(
            WobbleActivity.current(), error -> nativeConsentForm(error == null ? "" : error.getMessage())));
    }

    // The player's choice as the consent form stored it (IAB TCF v2): purpose 1, storing and reading
    // on the device, is what personalised ads need. Where no consent is asked for, the ads may be
    // personalised.
    static boolean hasAdConsent() {
        Activity a = WobbleActivity.current();
        if (a == null) return false;
        if (consentStatus() == ConsentInformation.ConsentStatus.NOT_REQUIRED) return true;
        // The default preferences file, where the consent form writes the TCF keys.
        SharedPreferences prefs = a.getSharedPreferences(a.getPackageName() + "_preferences", Activity.MODE_PRIVATE);
        String purposes = prefs.getString("IABTCF_PurposeConsents", "");
        return consentStatus() == ConsentInformation.ConsentStatus.OBTAINED && purposes.startsWith("1");
    }

    // The mediated network's own consent flags ("gdpr.consent", "privacy.consent").
    static void setMediationConsent(final String key, final boolean value) {
        onUi(() -> {
            MetaData meta = new MetaData(WobbleActivity.current());
            meta.set(key, value);
            meta.commit();
        });
    }
}
