package com.wobbleroo.pet;

import android.Manifest;
import android.app.Activity;
import android.app.AlarmManager;
import android.app.NotificationChannel;
import android.app.NotificationManager;
import android.app.PendingIntent;
import android.content.ActivityNotFoundException;
import android.content.Context;
import android.content.Intent;
import android.content.SharedPreferences;
import android.content.pm.PackageInfo;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.net.Uri;
import android.os.Build;
import android.os.Bundle;
import android.os.Handler;
import android.os.Looper;
import android.os.VibrationEffect;
import android.os.Vibrator;
import android.os.VibratorManager;

import com.google.firebase.analytics.FirebaseAnalytics;

import org.json.JSONArray;
import org.json.JSONException;
import org.json.JSONObject;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * The phone's other services for the game (platform/mobile/android/AndroidSystem.cpp): reminders, the
 * share sheet, the browser, analytics, the vibrator, other apps and the assets. Answers that take the
 * player's time come back through nativeAnswer with the game's request number.
 */
final class SystemBridge {
    static final String PREFS = "wobble.notifications";
    static final String EXTRA_NOTIFICATION = "wobble.notification";
    private static final int PERMISSION_REQUEST = 7301;
    private static long permissionRequest = -1;
    private static long shareRequest = -1;
    static volatile boolean shareChosen;

    private SystemBridge() {}

    static native void nativeAnswer(long request, boolean value);
    static native void nativeNotificationReceived(String notificationJson);

    private static Activity activity() {
        return WobbleActivity.current();
    }

    // ---- local notifications: pending ones are kept in preferences (read back after a reboot)

    static void setupChannel(String id, String name, String description) {
        if (Build.VERSION.SDK_INT < 26) return;
        NotificationChannel channel = new NotificationChannel(id, name, NotificationManager.IMPORTANCE_DEFAULT);
        channel.setDescription(description);
        activity().getSystemService(NotificationManager.class).createNotificationChannel(channel);
    }

    static void requestNotificationPermission(long request) {
        Activity a = activity();
        if (Build.VERSION.SDK_INT < 33) {
            nativeAnswer(request, a.getSystemService(NotificationManager.class).areNotificationsEnabled());
            return;
        }
        if (a.checkSelfPermission(Manifest.permission.POST_NOTIFICATIONS) == PackageManager.PERMISSION_GRANTED) {
            nativeAnswer(request, true);
            return;
        }
        permissionRequest = request;
        a.runOnUiThread(() -> a.requestPermissions(new String[] {Manifest.permission.POST_NOTIFICATIONS}, PERMISSION_REQUEST));
    }

    static void onPermissionResult(int requestCode, int[] results) {
        if (requestCode != PERMISSION_REQUEST || permissionRequest < 0) return;
        nativeAnswer(permissionRequest, results.length > 0 && results[0] == PackageManager.PERMISSION_GRANTED);
        permissionRequest = -1;
    }

    static PendingIntent alarmIntent(Context context, int id, String notificationJson) {
        Intent intent = new Intent(context, NotificationReceiver.class).setAction(NotificationReceiver.ACTION_FIRE);
        if (notificationJson != null) intent.putExtra(EXTRA_NOTIFICATION, notificationJson);
        int flags = PendingIntent.FLAG_IMMUTABLE | (notificationJson != null ? PendingIntent.FLAG_UPDATE_CURRENT : 0);
        return PendingIntent.getBroadcast(context, id, intent, flags);
    }

    static void arm(Context context, JSONObject n) throws JSONException {
        AlarmManager alarms = context.getSystemService(AlarmManager.class);
        // Reminders need no exact minute: an inexact alarm that may fire in Doze needs no extra permission.
        alarms.setAndAllowWhileIdle(AlarmManager.RTC_WAKEUP, n.getLong("fire_utc_ms"),
                                    alarmIntent(context, n.getInt("id"), n.toString()));
    }

    static void schedule(String channel, String notificationJson) {
        Activity a = activity();
        try {
            JSONObject n = new JSONObject(notificationJson).put("channel", channel);
            a.getSharedPreferences(PREFS, Context.MODE_PRIVATE).edit()
                .putString("pending." + n.getInt("id"), n.toString()).apply();
            arm(a, n);
        } catch (JSONException e) {
            // The game wrote it; nothing to schedule when it cannot be read.
        }
    }

    static void cancel(int id) {
        Activity a = activity();
        a.getSystemService(AlarmManager.class).cancel(alarmIntent(a, id, ""));
        a.getSystemService(NotificationManager.class).cancel(id);
        a.getSharedPreferences(PREFS, Context.MODE_PRIVATE).edit().remove("pending." + id).apply();
    }

    static String pending() {
        JSONArray out = new JSONArray();
        SharedPreferences prefs = activity().getSharedPreferences(PREFS, Context.MODE_PRIVATE);
        for (String key : prefs.getAll().keySet()) {
            if (!key.startsWith("pending.")) continue;
            try {
                out.put(new JSONObject(prefs.getString(key, "{}")));
            } catch (JSONException ignored) {
            }
        }
        return out.toString();
    }

    // The notification the player opened the game with, kept until another is tapped.
    static void rememberTapped(Context context, Intent intent) {
        String n = intent == null ? null : intent.getStringExtra(EXTRA_NOTIFICATION);
        if (n != null) context.getSharedPreferences(PREFS, Context.MODE_PRIVATE).edit().putString("tapped", n).apply();
    }

    static String lastResponded() {
        return activity().getSharedPreferences(PREFS, Context.MODE_PRIVATE).getString("tapped", "");
    }

    static void clearDelivered() {
        activity().getSystemService(NotificationManager.class).cancelAll();
    }

    // ---- share sheet: a chosen target reports through ShareReceiver; coming back without one is a cancel

    static void share(long request, String url) {
        final Activity a = activity();
        shareRequest = request;
        shareChosen = false;
        Intent send = new Intent(Intent.ACTION_SEND).setType("text/plain").putExtra(Intent.EXTRA_TEXT, url);
        PendingIntent chosen = PendingIntent.getBroadcast(a, 0, new Intent(a, ShareReceiver.class),
            PendingIntent.FLAG_UPDATE_CURRENT | PendingIntent.FLAG_MUTABLE);
        final Intent chooser = Intent.createChooser(send, null, chosen.getIntentSender());
        a.runOnUiThread(() -> {
            try {
                a.startActivity(chooser);
            } catch (ActivityNotFoundException e) {
                finishShare();
            }
        });
    }

    static void onActivityResumed() {
        // The chooser's broadcast can come just after the activity is back.
        if (shareRequest >= 0) new Handler(Looper.getMainLooper()).postDelayed(SystemBridge::finishShare, 500);
    }

    static void finishShare() {
        if (shareRequest < 0) return;
        nativeAnswer(shareRequest, shareChosen);
        shareRequest = -1;
    }

    // ---- browser, analytics, vibrator, other apps

    static boolean openUrl(String url) {
        Activity a = activity();
        try {
            a.startActivity(new Intent(Intent.ACTION_VIEW, Uri.parse(url)));
            return true;
        } catch (ActivityNotFoundException e) {
            return false;
        }
    }

    static boolean analyticsReady() {
        return FirebaseAnalytics.getInstance(activity()) != null;
    }

    // Firebase takes event and parameter names of letters, digits and underscores only; the game's names
    // are kebab-case ("game-ball"), so dashes become underscores.
    static void logEvent(String name, String parameter, String value) {
        Bundle params = null;
        if (!parameter.isEmpty()) {
            params = new Bundle();
            params.putString(parameter.replace('-', '_'), value);
        }
        FirebaseAnalytics.getInstance(activity()).logEvent(name.replace('-', '_'), params);
    }

    private static Vibrator vibrator() {
        Activity a = activity();
        if (Build.VERSION.SDK_INT >= 31) return a.getSystemService(VibratorManager.class).getDefaultVibrator();
        return a.getSystemService(Vibrator.class);
    }

    static boolean canVibrate() {
        Vibrator v = vibrator();
        return v != null && v.hasVibrator();
    }

    static void vibrate(long durationMs, int amplitude) {
        Vibrator v = vibrator();
        if (v == null) return;
        v.vibrate(VibrationEffect.createOneShot(durationMs, v.hasAmplitudeControl() ? amplitude : VibrationEffect.DEFAULT_AMPLITUDE));
    }

    static boolean isInstalled(String packageName) {
        try {
            return activity().getPackageManager().getLaunchIntentForPackage(packageName) != null;
        } catch (RuntimeException e) {
            return false;
        }
    }

    // ---- assets: the APK's assets/ tree copied once per app version to internal storage, where the game
    // reads them as files. A copy cut short by a kill has no stamp and is made again.

    static String unpackAssets() {
        Activity a = activity();
        try {
            PackageInfo info = a.getPackageManager().getPackageInfo(a.getPackageName(), 0);
            File dir = new File(a.getFilesDir(), "assets-" + info.lastUpdateTime);
            File stamp = new File(dir, ".unpacked");
            if (!stamp.exists()) {
                deleteTree(dir);
                copyTree(a.getAssets(), "assets", dir);
                if (!stamp.createNewFile()) return "";
                File[] old = a.getFilesDir().listFiles();
                if (old != null)
                    for (File f : old)
                        if (f.getName().startsWith("assets-") && !f.equals(dir)) deleteTree(f);
            }
            return dir.getAbsolutePath();
        } catch (IOException | PackageManager.NameNotFoundException e) {
            return "";
        }
    }

    private static void copyTree(AssetManager assets, String path, File to) throws IOException {
        String[] children = assets.list(path);
        if (children == null || children.length == 0) {
            to.getParentFile().mkdirs();
            try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(to)) {
                byte[] buffer = new byte[1 << 16];
                for (int n; (n = in.read(buffer)) > 0;) out.write(buffer, 0, n);
            }
            return;
        }
        to.mkdirs();
        for (String child : children) copyTree(assets, path + "/" + child, new File(to, child));
    }

    private static void deleteTree(File f) {
        File[] children = f.listFiles();
        if (children != null)
            for (File c : children) deleteTree(c);
        f.delete();
    }
}
