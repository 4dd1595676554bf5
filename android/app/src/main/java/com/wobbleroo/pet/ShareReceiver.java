package com.wobbleroo.pet;

import android.content.BroadcastReceiver;
import android.content.Context;
import android.content.Intent;

/** The share chooser's report that the player picked an app to share with. */
public class ShareReceiver extends BroadcastReceiver {
    @Override
    public void onReceive(Context context, Intent intent) {
        SystemBridge.shareChosen = intent.getParcelableExtra(Intent.EXTRA_CHOSEN_COMPONENT) != null;
    }
}
