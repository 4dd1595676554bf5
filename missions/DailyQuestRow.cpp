/*
 * Fills one missions row from the values passed in and reports button clicks through a callback.
 * Awake looks up the child nodes once, and the other methods write to them, skipping those not
 * found. Order matters: SetRewardMode sets the bar size that Bind measures for the fill, so it
 * goes first, while SetGoEnabled goes after Bind, which resets the button's label, colour and
 * interactable state.
 */
#include "missions/DailyQuestRow.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"

namespace wobble {

namespace {
void SetText(Node* n, const std::string& s) {
    if (!n) return;
    if (auto* t = n->GetComponent<Text>()) t->text = s;
}
void Show(Node* n, bool visible) {
    if (n) n->SetActive(visible);
}
void Place(Node* n, Vec2 pos, Vec2 size) {
    if (!n) return;
    n->position = pos;
    n->size = size;
}
}  // namespace

// Has to run before the setters, which find null pointers until then and change nothing. The
// pointers are raw, so the children must stay alive as long as the row is used.
void DailyQuestRow::Awake() {
    Node* r = node();
    medal = r->Find("medal");
    tf_points = r->Find("tf_points");
    tf_title = r->Find("tf_title");
    bar_bg = r->Find("bar_bg");
    bar_fill = r->Find("bar_bg/bar_fill");
    tf_progress = r->Find("bar_bg/tf_progress");
    btn_action = r->Find("btn_action");
    tf_btn = r->Find("btn_action/tf_btn");
    done = r->Find("done");
    reward = r->Find("reward");
    reward_gold = r->Find("reward/reward_gold");
    reward_gem = r->Find("reward/reward_gem");
    reward_amount = r->Find("reward/reward_amount");
    reward_tier = r->Find("reward/img_tier");
}

void DailyQuestRow::Bind(int index, const std::string& title, long long progress, long long target,
                         int points, bool claimed, bool claimable, Action onAction,
                         const std::string& progressText) {
    index_ = index;
    SetText(tf_points, std::to_string(points));
    SetText(tf_title, title);
    // Caps the count at the target, so 12 of 10 reads 10/10.
    const long long shown = std::min(progress, target);
    SetText(tf_progress,
            progressText.empty() ? std::to_string(shown) + "/" + std::to_string(target) : progressText);
    if (bar_bg && bar_fill) {
        // A target of 0 or less gives an empty bar instead of a division by zero, and negative
        // progress is clamped to 0. With 3 of 10 on a 315 wide bar the share is 0.3 and the fill
        // 94.5 wide.
        const float share = target <= 0 ? 0.0f : std::clamp(static_cast<float>(shown) / target, 0.0f, 1.0f);
        // The bar's left edge stays put as the background changes size with the mode.
        bar_fill->pivot = {0, 0.5f};
        // The fill's pivot is at its left edge, so it is placed at minus half the background's
        // width, -157.5 for 315.
        bar_fill->position = {-bar_bg->size.x / 2, 0};
        bar_fill->size = {share * bar_bg->size.x, bar_bg->size.y};
        Show(bar_fill, share > 0);
        if (auto* img = bar_fill->GetComponent<Image>())
            img->color = claimed || claimable ? BAR_DONE_COLOR : BAR_COLOR;
    }
    Show(done, claimed);
    Show(btn_action, !claimed);
    SetText(tf_btn, LocalizingManager::GetStr(claimable ? "mission_claim" : "mission_go"));
    if (btn_action) {
        if (auto* img = btn_action->GetComponent<Image>())
            img->color = claimable ? BTN_CLAIM_COLOR : BTN_GO_COLOR;
        if (auto* b = btn_action->GetComponent<Button>()) {
            // Undoes an earlier SetGoEnabled(false) when the row is bound again.
            b->interactable = true;
            // The index and the claimable flag are captured by value, so a click reports the state
            // of this Bind, and binding again is what updates it.
            click_ = b->onClick.Add([onAction = std::move(onAction), index, claimable] {
                if (onAction) onAction(index, claimable);
            });
        }
    }
}

void DailyQuestRow::SetRewardMode(bool achievement) {
    Show(medal, !achievement);
    Show(tf_points, !achievement);
    Show(reward, achievement);
    Place(bar_bg, achievement ? BAR_REWARD_POS : BAR_NORMAL_POS,
          achievement ? BAR_REWARD_SIZE : BAR_NORMAL_SIZE);
    Place(tf_title, achievement ? TITLE_REWARD_POS : TITLE_NORMAL_POS,
          achievement ? TITLE_REWARD_SIZE : TITLE_NORMAL_SIZE);
    // Follows the bar's new size, 16 narrower: 269 of 285 in reward mode, 299 of 315 otherwise.
    if (tf_progress && bar_bg) tf_progress->size = {bar_bg->size.x - 16, bar_bg->size.y};
}

void DailyQuestRow::SetReward(const std::string& currency, long long amount, int tier) {
    Show(reward_gold, currency == "gold");
    // A currency other than "gold" gets the gem icon, unknown names included.
    Show(reward_gem, currency != "gold");
    SetText(reward_amount, "+" + std::to_string(amount));
    // The clamp keeps the file name within medal_1 to medal_4, so tier 0 uses the first and tier 7
    // the last.
    if (reward_tier)
        if (auto* img = reward_tier->GetComponent<Image>())
            img->sprite = "art/missions/medal_" + std::to_string(std::clamp(tier, 1, 4)) + ".svg";
}

// Leaves the click handler from Bind in place. An enabled button takes the Go colour, so this
// suits rows that are not claimable.
void DailyQuestRow::SetGoEnabled(bool enabled, const std::string& label) {
    SetText(tf_btn, label);
    if (!btn_action) return;
    if (auto* b = btn_action->GetComponent<Button>()) b->interactable = enabled;
    if (auto* img = btn_action->GetComponent<Image>())
        img->color = enabled ? BTN_GO_COLOR : BTN_DISABLED_COLOR;
}

Vec2 DailyQuestRow::ActionPosition() const {
    // Falls back to the row's own node, so a row without a button still has a position to give.
    Node* n = btn_action ? btn_action : node();
    return n->LocalToWorld({0, 0});
}

}  // namespace wobble
