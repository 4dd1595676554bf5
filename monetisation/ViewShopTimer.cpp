/*
 * Rewrites the countdown text on each update from the ad rewards' time left.
 */
#include "monetisation/ViewShopTimer.h"

#include "economy/StringUtil.h"
#include "monetisation/AdRewardManager.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"

namespace wobble {

void ViewShopTimer::Update(float) {
    // Searches once even when nothing is found, so a missing text is not looked up every frame.
    if (!looked_up_) {
        tf_time = node()->FindComponent<Text>("tf_time");
        looked_up_ = true;
    }
    if (!tf_time) return;
    tf_time->SetText(LocalizingManager::GetStr(
        "shop_resets_in", StringUtil::TimeToDigitalString(AdRewardManager::GetInstance().GetTimeLeft())));
}

}  // namespace wobble
