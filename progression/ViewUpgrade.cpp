/*
 * Drives a ten-part gauge showing how much of the current upgrade step's price the player's gold
 * covers. Update polls: it re-reads the step at intervals, blanks the view while IsEnable is
 * false, and otherwise lets Compute turn gold and price into a bar scale and a segment count for
 * ShowSegments. It also picks the shop picture and toggles the badge on the shop button, which
 * lies outside this node. The replay clock and the hooks are static, so instances share them.
 */
#include "progression/ViewUpgrade.h"

#include <cmath>
#include <string>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Services.h"
#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/PopupUpgrade.h"
#include "services/SoundManager.h"

namespace wobble {

// -1 means that no instance has shown a count yet; together with a zero time_start it marks the
// first count shown.
int ViewUpgrade::prev_i_static = -1;
double ViewUpgrade::time_start = 0;
std::function<bool()> ViewUpgrade::hud_production_mode;
std::function<void()> ViewUpgrade::on_shop_attention;
std::function<void()> ViewUpgrade::on_badge_pop;

namespace {
constexpr double kAttentionAfter_sec = 3.0, kBadgeAfter_sec = 1.0, kReplayAfter_sec = 0.5;
constexpr float kParkedX = 9999;

double Now() {
    return Services::Loop().RealtimeSinceStartup();
}

NodeHandle FindIn(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    return n ? n->Handle() : NodeHandle{};
}
}  // namespace

const std::array<float, ViewUpgrade::kSegments>& ViewUpgrade::Weights() {
    static const std::array<float, kSegments> w = [] {
        std::array<float, kSegments> out{};
        // Each weight is 1.15 times the one before, and the divisor is the sum of 1.15^k for k = 1
        // to 10, so they add up to about 1. The first is about 0.049 and the last about 0.173, so
        // later segments take more gold to fill.
        for (int k = 1; k <= kSegments; ++k) out[k - 1] = std::pow(1.15f, static_cast<float>(k)) / 23.349274f;
        return out;
    }();
    return w;
}

ViewUpgrade::Gauge ViewUpgrade::Compute(double gold, double price) {
    // Returning here also keeps a zero price out of the division below as long as gold is not
    // negative.
    if (price <= gold) return {kSegments, 1.0f};
    const float r = static_cast<float>(gold / price);
    float sum = 0;
    for (int k = 1; k <= kSegments; ++k) {
        const float w = Weights()[k - 1];
        sum += w;
        // Segment k is the one being filled, so k - 1 are full and the bar shows the filled share
        // of this one. Gold 100 and price 1000 give r = 0.1; the first two weights sum to about
        // 0.106, so the result is 1 segment and a scale of 1 - 0.006 / 0.057, about 0.90.
        if (r < sum) return {k - 1, 1.0f - (sum - r) / w};
    }
    // The float weights add up to a hair under 1, so a ratio just below 1 lands past them all.
    return {kSegments - 1, 1.0f};
}

bool ViewUpgrade::IsEnable() {
    if (hud_production_mode && hud_production_mode()) return false;
    Node* scene = &World::Get().SceneRoot();
    if (Node* gold = scene ? scene->Find("UI/ui_right/tf_gold") : nullptr)
        if (gold->position.x >= kParkedX) return false;
    if (Node* cycling = scene ? scene->Find("ui_cycling") : nullptr)
        if (cycling->ActiveInHierarchy()) return false;
    // Earning any gold or buying the first sec1 level is enough to lift this block.
    if (GameData::IsClear() == 1 && UpgradeManager::GetLevel(UpgradeManager::kSec1) == 0 &&
        PopupUpgrade::pop && GoldManager::GetInstance().Gold() == 0)
        return false;
    return UpgradeManager::GetLevel(UpgradeManager::kBall1) > 0;
}

int ViewUpgrade::GetCurrentStep() {
    const auto& order = UpgradeDefine::AR_TYPE();
    // Finds the entry before the first one still at level 0: levels 3, 1, 0 give the second entry.
    // The result is plain 0 when the first entry is at level 0 or when none is.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (UpgradeManager::GetLevel(order[i]) == 0) return i == 0 ? 0 : order[i - 1];
    return 0;
}

void ViewUpgrade::Awake() {
    Node& r = *node();
    bar_mc = FindIn(&r, "barUpgrade/barUpgrade_mc");
    slotShop_img = FindIn(&r, "slotShop_img");
    tf = FindIn(&r, "tf");
    for (int k = 0; k < kSegments; ++k) {
        const std::string name = k == 0 ? "gaugeUpgrade/mc_gaugeUpgrade"
                                        : "gaugeUpgrade/mc_gaugeUpgrade (" + std::to_string(k) + ")";
        gauge_mcs[k] = FindIn(&r, name);
        if (Node* g = gauge_mcs[k].Get()) g->SetActive(false);
    }
    if (!r.GetComponent<CanvasGroup>()) r.AddComponent<CanvasGroup>();
}

void ViewUpgrade::OnEnable() {
    // The attention and badge delays count from here, so they start over each time the gauge is
    // enabled.
    initTime = lastStepTime = Now();
    current_step = GetCurrentStep();
    isEffect = false;
    Node* scene = &World::Get().SceneRoot();
    btn_shop2 = FindIn(scene, "btns_bottom/btn_shop2");
    mc_new = FindIn(btn_shop2.Get(), "image/mc_new");
    if (Node* badge = mc_new.Get()) badge->SetActive(false);
}

void ViewUpgrade::ShowSegments(int n) {
    if (n == prev_i) return;
    if (auto* t = Resolve<Text>(tf)) t->text = std::to_string(n) + "/10";
    const double now = Now();
    if (prev_i_static < 0 && time_start == 0) time_start = now;
    // A replay needs growth over a count this instance has already shown, and more than 0.5 s
    // since time_start, so the opening fill stays silent. Going from 3 to 5 replays the segments
    // at indices 3 and 4.
    const bool replay = now - time_start > kReplayAfter_sec && n > prev_i && prev_i >= 0;
    for (int k = 0; k < kSegments; ++k)
        if (Node* g = gauge_mcs[k].Get()) g->SetActive(k < n);
    if (replay) {
        // Newly filled segments pop in again.
        for (int k = prev_i; k < n; ++k)
            if (Node* g = gauge_mcs[k].Get()) {
                g->SetActive(false);
                g->SetActive(true);
            }
        SoundManager::GetInstance().PlaySFX("sound_zip2");
    }
    prev_i = n;
    prev_i_static = n;
}

void ViewUpgrade::Update(float) {
    auto* group = node()->GetComponent<CanvasGroup>();
    const double now = Now();
    // Only the step is cached between these checks; its level and price are read afresh in each
    // enabled frame.
    if (now - lastStepTime >= kStepInterval_sec) {
        lastStepTime = now;
        current_step = GetCurrentStep();
    }
    if (!IsEnable()) {
        // The node stays active and only turns transparent, so Update keeps running and can notice
        // when IsEnable becomes true.
        if (group) group->alpha = 0;
        return;
    }
    if (group) {
        group->alpha = 1;
        group->blocks_raycasts = false;
    }
    const double price = UpgradeManager::GetPay(current_step, UpgradeManager::GetLevel(current_step));
    const double g = GoldManager::GetInstance().GoldDetail();
    const Gauge gauge = Compute(g, price);
    if (Node* bar = bar_mc.Get()) bar->scale.x = gauge.bar_scale;
    if (price <= g) {
        // isEffect limits the hook to one call per stretch in which the price is covered; falling
        // below the price arms it again. At stage 2 the flag is set but the hook is not called.
        if (!isEffect && now - initTime > kAttentionAfter_sec) {
            isEffect = true;
            if (GameData::IsClear() != 2 && on_shop_attention) on_shop_attention();
        }
    } else {
        isEffect = false;
    }
    ShowSegments(gauge.segments);
    if (current_step != img_frame_prev) {
        img_frame_prev = current_step;
        if (auto* img = Resolve<Image>(slotShop_img))
            img->sprite = "art/upgrades/upgrade_" + std::to_string(current_step) + ".svg";
    }
    if (Node* badge = mc_new.Get();
        badge && now - initTime >= kBadgeAfter_sec && UpgradeManager::GetLevel(UpgradeManager::kBall1) > 0) {
        const bool able = UpgradeManager::UpgradeAble();
        // Must run before SetActive, while ActiveSelf still holds the previous state: the hook
        // fires only when the badge goes from hidden to shown. OnEnable hides the badge, so
        // enabling the gauge again can fire it once more.
        if (able && !badge->ActiveSelf() && on_badge_pop) on_badge_pop();
        badge->SetActive(able);
    }
}

}  // namespace wobble
