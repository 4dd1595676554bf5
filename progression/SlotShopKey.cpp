/*
 * Runs one row of the key shop. Awake looks up the row's parts and remembers their authored
 * colours, Init gives the row its type and draws it, and OnEnable connects the button and the
 * change events. Those events only repaint whether the price is affordable, while a successful
 * purchase redraws the whole row. Until Init has set a type, taps and refreshes do nothing.
 */
#include "progression/SlotShopKey.h"

#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "monetisation/ShopEvent.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"

namespace wobble {

namespace {
template <typename T>
T* At(Node& root, const char* path) {
    // Gives nullptr when either the child or its component is absent, which is why each part is
    // tested before use.
    Node* n = root.Find(path);
    return n ? n->GetComponent<T>() : nullptr;
}
std::string Percent(double v) {
    return StringUtil::NumToLongString(v) + "%";
}
}  // namespace

const char* SlotShopKey::TitleKey(int type) {
    switch (type) {
        case UpgradeManager::kSuperAgg: return "SlotKeyShop-agg";
        case UpgradeManager::kSuperFactory: return "SlotKeyShop-factory";
        case UpgradeManager::kSuperSale: return "SlotKeyShop-sale";
        case UpgradeManager::kSuperBall: return "SlotKeyShop-ball";
        case UpgradeManager::kSuperSec: return "SlotKeyShop-sec";
        case UpgradeManager::kSuperPremium: return "SlotKeyShop-premium";
        default: return "";
    }
}

void SlotShopKey::Awake() {
    Node& n = *node();
    tf_title = At<Text>(n, "tf_title");
    tf_level = At<Text>(n, "tf_level");
    tf_value = At<Text>(n, "tf_value");
    tf_pay = At<Text>(n, "btn/tf_pay");
    tf_value_up = At<Text>(n, "btn/tf_value_up");
    icon = At<Image>(n, "icon_slotKeyShop");
    btnImg = At<Image>(n, "btn/btn_upgrade2_img_");
    mc_key = At<Image>(n, "btn/mc_key");
    // The price reads in its authored colour while affordable and in plain grey-brown otherwise.
    if (tf_pay) pay_able = tf_pay->style.color;
    pay_unable = Color::FromHex("#8A7A6D");
    // Kept before anything repaints the button, because the maximum look overwrites this colour
    // and needs it to be undone.
    if (btnImg) btn_color = btnImg->color;
    if (tf_value_up) gain_color = tf_value_up->style.color;
}

void SlotShopKey::OnEnable() {
    if (auto* b = At<Button>(*node(), "btn"))
        click_ = b->onClick.Add([h = handle()] {
            if (auto* s = Resolve<SlotShopKey>(h)) s->OnClick();
        });
    // Shared by upgrade and key changes. A row at its maximum is left out because the
    // affordability colours would paint over its grey price.
    auto refresh = [h = handle()] {
        auto* s = Resolve<SlotShopKey>(h);
        if (s && s->type >= 0 && !s->IsMax()) s->RefreshAfford();
    };
    upgrades_ = UpgradeManager::OnChange.Add(refresh);
    keys_ = GoldManager::GetInstance().OnChangeKey.Add(refresh);
    // Changes made while the row was disabled were not heard, so affordability is brought up to
    // date here.
    if (type >= 0 && !IsMax()) RefreshAfford();
}

void SlotShopKey::OnDisable() {
    click_.Disconnect();
    upgrades_.Disconnect();
    keys_.Disconnect();
}

void SlotShopKey::Init(int t) {
    type = t;
    if (icon) icon->sprite = "art/upgrades/super_" + std::to_string(t) + ".svg";
    // The type has to be set first, since drawing reads it. The title depends on the type alone,
    // so it is written here and not on each redraw.
    UpdateView();
    if (tf_title) tf_title->text = LocalizingManager::GetStr(TitleKey(t));
}

bool SlotShopKey::IsMax() const {
    return type == UpgradeManager::kSuperAgg && UpgradeManager::GetLevel(type) > 0;
}

void SlotShopKey::UpdateView() {
    if (type < 0) return;
    const int level = UpgradeManager::GetLevel(type);
    const double value = UpgradeManager::GetSuperValue(type, level);
    if (tf_level) tf_level->text = LocalizingManager::GetStr("upgrade_level", level);
    if (tf_value) tf_value->text = Percent(value);
    if (IsMax()) {
        if (tf_pay) {
            tf_pay->text.clear();
            tf_pay->style.color = pay_able;
        }
        if (tf_value_up) tf_value_up->text = "MAX";
        SetMaxLook(true);
        return;
    }
    if (tf_pay) tf_pay->text = StringUtil::NumToLongString(UpgradeManager::GetSuperPay(type, level));
    // Shows the gain of the next level, not its total: going from 10 to 15 reads "+5%".
    if (tf_value_up)
        tf_value_up->text = "+" + Percent(UpgradeManager::GetSuperValue(type, level + 1) - value);
    // Restores the colours before affordability is applied, because RefreshAfford then sets the
    // button's alpha and the price colour.
    SetMaxLook(false);
    RefreshAfford();
}

void SlotShopKey::RefreshAfford() {
    const bool able = UpgradeManager::SuperUpgradeAble(type);
    if (btnImg) btnImg->color.a = able ? 1.0f : kUnableAlpha;
    if (tf_pay) tf_pay->style.color = able ? pay_able : pay_unable;
}

void SlotShopKey::SetMaxLook(bool max) {
    const Color grey{kMaxGrey, kMaxGrey, kMaxGrey, 1};
    // Leaving the maximum look restores only the tint and keeps the current alpha, which belongs
    // to RefreshAfford.
    if (btnImg) btnImg->color = max ? grey : Color{btn_color.r, btn_color.g, btn_color.b, btnImg->color.a};
    if (mc_key) mc_key->color = max ? grey : Color{1, 1, 1, mc_key->color.a};
    if (tf_value_up) tf_value_up->style.color = max ? grey : gain_color;
    if (tf_pay && max) tf_pay->style.color = grey;
}

void SlotShopKey::OnClick() {
    if (type < 0 || IsMax()) return;
    SoundManager& sound = SoundManager::GetInstance();
    // The call both checks and pays, and a false result is reported to the shop as missing keys.
    if (!UpgradeManager::SuperUpgrade(type)) {
        sound.PlaySFX("sound_cannot");
        ShopEvent::DispatchNotEnoughKey();
        return;
    }
    sound.PlaySFX("sound_cash");
    sound.PlaySFX("sound_grow");
    // The change event refreshes affordability only, so the new level, value and price must be
    // redrawn here. This is also where super_agg switches to its maximum look after its first
    // purchase.
    UpdateView();
}

}  // namespace wobble
