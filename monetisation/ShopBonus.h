#pragma once
// The bonus section: one-time gem gifts for turning reminders on, visiting the video channel and the
// social page, then the coupon entry. It sits in the shop and in the options popup; one button shows
// at a time, the first gift still on offer.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class ShopBonus : public Component {
public:
    static constexpr int kMarkReminder = 61, kMarkVideo = 60, kMarkSocial = 57;

    // Run instead of the coupon popup when set (the options popup's own coupon flow).
    std::function<void()> OnCouponOverride;
    // Run after the reminder popup opened from here has closed.
    std::function<void()> OnReminderClosed;

    // The reminder gift's 10 gems.
    static void GiveReminderGem();
    // Shows exactly the first button that applies: reminder, video channel, social page, else coupon.
    void UpdateBonusButtons();
    void OnClickReminder();
    void OnClickCoupon();

    void OnEnable() override;
    void OnDisable() override;

private:
    ScopedConnection reminder_, coupon_, reminder_closed_;
};

// A page link that pays a one-time gem gift 2 s after it is first opened.
class LinkGiftButton : public Component {
public:
    static constexpr double kGiftDelay_sec = 2.0;
    // Whether the gift of mark is still on offer (not taken, and not waiting to be paid).
    static bool IsGiftOnOffer(int mark);

    // Opens the page; the first time, the gift is paid kGiftDelay_sec later. The wait runs on the popup
    // manager, so closing the screen meanwhile still pays it; the mark and the gems are saved together
    // then, so a kill in between leaves the gift on offer instead of losing it.
    void OnClick();

    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual int Mark() const = 0;
    virtual int Gems() const = 0;
    virtual const char* Event() const = 0;
    virtual std::string Url() const = 0;
    // The gift: flying gems, a label, the gems, the cash sound.
    static void GiveGem(int gems);

private:
    ScopedConnection click_;
};

// The video channel: 30 gems once.
class YoutubeButton : public LinkGiftButton {
public:
    static constexpr int kGems = 30;
    // The channel page; on the desktop wobble-service serves it.
    static std::string ChannelUrl();
    static void GiveGem() { LinkGiftButton::GiveGem(kGems); }

protected:
    int Mark() const override { return ShopBonus::kMarkVideo; }
    int Gems() const override { return kGems; }
    const char* Event() const override { return "game-option-youtube"; }
    std::string Url() const override { return ChannelUrl(); }
};

// The social page: 10 gems once.
class LikeButton : public LinkGiftButton {
public:
    static constexpr int kGems = 10;
    static std::string PageUrl();
    static void GiveGem() { LinkGiftButton::GiveGem(kGems); }

protected:
    int Mark() const override { return ShopBonus::kMarkSocial; }
    int Gems() const override { return kGems; }
    const char* Event() const override { return "game-option-like"; }
    std::string Url() const override { return PageUrl(); }
};

}  // namespace wobble
