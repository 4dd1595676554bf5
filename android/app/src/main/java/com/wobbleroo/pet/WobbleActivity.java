package com.wobbleroo.pet;

import android.content.Intent;
import android.os.Bundle;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL runs the game (libmain.so, SDL_main) on its own thread; the bridges reach the
 * phone's services from it. Taps on a reminder arrive here, at start or while the game runs.
 */
public class WobbleActivity extends SDLActivity {
    private static WobbleActivity current;

    static WobbleActivity current() {
        return current;
    }

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_image", "SDL2_mixer", "SDL2_ttf", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        super.onCreate(savedInstanceState);
        SystemBridge.rememberTapped(this, getIntent());
    }

    @Override
    protected void onNewIntent(Intent intent) {
        super.onNewIntent(intent);
        setIntent(intent);
        SystemBridge.rememberTapped(this, intent);
    }

    @Override
    protected void onResume() {
        super.onResume();
        SystemBridge.onActivityResumed();
    }

    @Override
    public void onRequestPermissionsResult(int requestCode, String[] permissions, int[] grantResults) {
        super.onRequestPermissionsResult(requestCode, permissions, grantResults);
        SystemBridge.onPermissionResult(requestCode, grantResults);
    }

    @Override
    protected void onDestroy() {
        AdsBridge.destroyAll();
        StoreBridge.disconnect();
        if (current == this) current = null;
        super.onDestroy();
    }
}
