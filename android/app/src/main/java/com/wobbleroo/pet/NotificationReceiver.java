package com.wobbleroo.pet;

import android.app.NotificationManager;
import android.app.PendingIntent;
import android.content.BroadcastReceiver;
import android.content.Context;
import android.content.Intent;
import android.content.SharedPreferences;

import androidx.core.app.NotificationCompat;

import org.json.JSONException;
import org.json.JSONObject;

/**
 * Posts a reminder when its alarm fires (a tap opens the game with it), and arms the pending ones again
 * after the phone restarted, since alarms do not survive a reboot.
 */
public class NotificationReceiver extends BroadcastReceiver {
    static final String ACTION_FIRE = "com.wobbleroo.pet.NOTIFICATION";

    @Override
    public void onReceive(Context context, Intent intent) {
        SharedPreferences prefs = context.getSharedPreferences(SystemBridge.PREFS, Context.MODE_PRIVATE);
        if (Intent.ACTION_BOOT_COMPLETED.equals(intent.getAction())) {
            for (String key : prefs.getAll().keySet()) {
                if (!key.startsWith("pending.")) continue;
                try {
                    SystemBridge.arm(context, new JSONObject(prefs.getString(key, "{}")));
                } catch (JSONException ignored) {
                }
            }
            return;
        }
        String text = intent.getStringExtra(SystemBridge.EXTRA_NOTIFICATION);
        if (text == null) return;
        try {
            JSONObject n = new JSONObject(text);
            int id = n.getInt("id");
            prefs.edit().remove("pending." + id).apply();
            Intent open = new Intent(context, WobbleActivity.class)
                .putExtra(SystemBridge.EXTRA_NOTIFICATION, text)
                .addFlags(Intent.FLAG_ACTIVITY_SINGLE_TOP | Intent.FLAG_ACTIVITY_CLEAR_TOP);
            PendingIntent tap = PendingIntent.getActivity(context, id, open,
                PendingIntent.FLAG_IMMUTABLE | PendingIntent.FLAG_UPDATE_CURRENT);
            NotificationCompat.Builder b = new NotificationCompat.Builder(context, n.optString("channel", "wobbleroo"))
                .setSmallIcon(R.drawable.ic_notification)
                .setContentTitle(n.optString("title"))
                .setContentText(n.optString("text"))
                .setContentIntent(tap)
                .setAutoCancel(true);
            context.getSystemService(NotificationManager.class).notify(id, b.build());
            // While the game runs it hears of it as well.
            if (WobbleActivity.current() != null) SystemBridge.nativeNotificationReceived(text);
        } catch (JSONException | SecurityException ignored) {
            // Unreadable, or notifications were switched off: nothing to post.
        }
    }
}
