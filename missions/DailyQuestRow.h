#pragma once
// One row of the missions popup: title, progress bar, points or reward, and a Claim / Go Now button.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"
#include "services/PopupTheme.h"

namespace wobble {

class DailyQuestRow : public Component {
public:
    static constexpr Color BAR_COLOR = PopupTheme::PROGRESS;
    static constexpr Color BAR_DONE_COLOR{0.3f, 0.85f, 0.3f, 1};
    static constexpr Color BTN_CLAIM_COLOR = PopupTheme::DONE;
    static constexpr Color BTN_GO_COLOR = PopupTheme::ACCENT;
    static constexpr Color BTN_DISABLED_COLOR = PopupTheme::DISABLED;
    static constexpr Vec2 BAR_NORMAL_POS{-42.5f, -18}, BAR_NORMAL_SIZE{315, 28};
    static constexpr Vec2 TITLE_NORMAL_POS{-42.5f, 22}, TITLE_NORMAL_SIZE{315, 34};
    static constexpr Vec2 BAR_REWARD_POS{-27.5f, -18}, BAR_REWARD_SIZE{285, 28};
    static constexpr Vec2 TITLE_REWARD_POS{-27.5f, 22}, TITLE_REWARD_SIZE{285, 34};

    // index: the row's list index; claim: whether the button meant claiming.
    using Action = std::function<void(int index, bool claim)>;

    // Fills the row; progressText replaces "progress/target" when not empty.
    void Bind(int index, const std::string& title, long long progress, long long target, int points,
              bool claimed, bool claimable, Action onAction, const std::string& progressText = "");
    // Achievement rows show a reward in place of the points medal, with a shorter bar and title.
    void SetRewardMode(bool achievement);
    // currency "gold" or "gem" selects the icon; tier (1..4) selects the medal behind it.
    void SetReward(const std::string& currency, long long amount, int tier = 1);
    // Enables or greys the button with a label of its own (the fever quest waits for its timer).
    void SetGoEnabled(bool enabled, const std::string& label);
    // World position of the row's button.
    Vec2 ActionPosition() const;
    int Index() const { return index_; }

    void Awake() override;

private:
    Node* medal = nullptr;
    Node* tf_points = nullptr;
    Node* tf_title = nullptr;
    Node* bar_bg = nullptr;
    Node* bar_fill = nullptr;
    Node* tf_progress = nullptr;
    Node* btn_action = nullptr;
    Node* tf_btn = nullptr;
    Node* done = nullptr;
    Node* reward = nullptr;
    Node* reward_gold = nullptr;
    Node* reward_gem = nullptr;
    Node* reward_amount = nullptr;
    Node* reward_tier = nullptr;
    int index_ = -1;
    ScopedConnection click_;
};

}  // namespace wobble
