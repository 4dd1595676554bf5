/*
 * Drops one item of gold rain per call, through the create hook when it is set and otherwise as a
 * coin with its own random place, speed and turn. The coin's component then moves it and removes
 * it, so callers need not keep track of it.
 */
#include "progression/EndingRain.h"

#include "platform/Random.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"

namespace wobble {

std::function<void(Node*)> EndingRain::create;

void EndingRain::Drop(Node* parent) {
    if (!parent) return;
    if (create) {
        create(parent);
        return;
    }
    Node* coin = parent->CreateChild("rain_coin");
    coin->size = {EndingRainCoin::kSize, EndingRainCoin::kSize};
    // Keeps the coin's position 72 units away from either side of the canvas.
    const float half_w = World::kCanvasWidth / 2 - EndingRainCoin::kSize;
    coin->position = {Random::Range(-half_w, half_w), World::kCanvasHeight / 2 + EndingRainCoin::kSize};
    coin->rotation = Random::Range(0.0f, 360.0f);
    auto* img = coin->AddComponent<Image>();
    img->sprite = "art/ui/coin.svg";
    // Falling coins must not catch taps meant for what lies behind them.
    img->raycast_target = false;
    auto* fall = coin->AddComponent<EndingRainCoin>();
    fall->speed = Random::Range(320.0f, 520.0f);
    fall->spin = Random::Range(-160.0f, 160.0f);
}

void EndingRainCoin::Update(float dt_sec) {
    Node& n = *node();
    n.position.y -= speed * dt_sec;
    n.rotation += spin * dt_sec;
    // A full coin size below the bottom edge, so the coin is out of view before it goes.
    if (n.position.y < -World::kCanvasHeight / 2 - kSize) n.Destroy();
}

}  // namespace wobble
