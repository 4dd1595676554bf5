#pragma once
// The splash bar's timing: fills with real time over `timeout` seconds and hurries to the end once the
// opening ad is ready.
namespace wobble {

struct SplashProgress {
    float timeout = 10;
    float elapsed = 0;
    float shown = 0;
    bool ad_ready = false;

    // Whether the bar still has a frame to go.
    bool Running() const { return shown + 0.1f < timeout; }
    // One frame of dt_sec; ad_ready is read for the next frame by the caller.
    void Step(float dt_sec);
    float BarScale() const { return shown / timeout * 0.7f + 0.3f; }
    float Hue() const;
};

// HSV (all 0..1) to RGB.
void HsvToRgb(float h, float s, float v, float* r, float* g, float* b);

}  // namespace wobble
