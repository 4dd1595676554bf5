#pragma once
// One super-upgrade row of the key shop: its level, what it gives, and the key price on its button.
#include "platform/Event.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class Image;
class Text;

class SlotShopKey : public Component {
public:
    static constexpr float kUnableAlpha = 0.4f, kMaxGrey = 0.45f;
    // The row's title key for a super upgrade ("SlotKeyShop-agg"...); empty for other types.
    static const char* TitleKey(int type);

    int type = -1;

    void Init(int type);
    void UpdateView();
    void RefreshAfford();
    // Only super_agg has a maximum: level 1.
    bool IsMax() const;
    // The tap: nothing at the maximum; pays keys, or tells the shop that they are missing.
    void OnClick();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetMaxLook(bool max);

    Text* tf_title = nullptr;
    Text* tf_level = nullptr;
    Text* tf_value = nullptr;
    Text* tf_pay = nullptr;
    Text* tf_value_up = nullptr;
    Image* icon = nullptr;
    Image* btnImg = nullptr;
    Image* mc_key = nullptr;
    Color pay_able, pay_unable, btn_color, gain_color;
    ScopedConnection click_, upgrades_, keys_;
};

}  // namespace wobble
