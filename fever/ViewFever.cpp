/*
 * Switches the fever badge between its ready and waiting frames and writes the countdown. Both
 * components poll PopupFever::GetNeedTime on timers of their own: OnEnable restarts the timer and
 * refreshes at once, then Update refreshes when the interval has passed, a quarter second for the
 * badge and one second for the countdown.
 */
#include "fever/ViewFever.h"

#include <cmath>
#include <string>

#include "economy/StringUtil.h"
#include "fever/PopupFever.h"
#include "platform/scene/Template.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {
// Skips SetActive when the node is already in the wanted state, so a poll that finds no change
// leaves the node alone.
void Show(Node* n, bool visible) {
    if (n && n->ActiveSelf() != visible) n->SetActive(visible);
}
}  // namespace

void ViewFever::OnEnable() {
    since_sec_ = 0;
    Refresh();
}

void ViewFever::Update(float dt_sec) {
    since_sec_ += dt_sec;
    if (since_sec_ < kRefresh_sec) return;
    since_sec_ = 0;
    Refresh();
}

void ViewFever::Refresh() {
    const bool ready = PopupFever::GetNeedTime() <= 0;
    Show(node()->Find("@view_fever_1"), ready);
    Show(node()->Find("@view_fever_0"), !ready);
    Show(node()->Find("viewFeverTimer"), !ready);
    Show(node()->Find("view_fever_img"), !ready);
}

std::string ViewFeverTimer::TimeText(double need_ms) {
    double s = need_ms / 1000;
    // Written as !(s > 0) so that NaN gives the empty text too; s <= 0 would let it through.
    if (!(s > 0)) return {};
    // The extra second makes the truncation below round partial seconds up: 178500 ms becomes
    // 179.5 s and reads 02:59, and the last half second reads 00:01.
    s += 1;
    const auto hours = static_cast<std::int64_t>(s / 3600);
    if (hours > 0) return std::to_string(hours) + "H";
    const auto minutes = static_cast<std::int64_t>(s / 60);
    const auto seconds = static_cast<std::int64_t>(std::fmod(s, 60));
    return StringUtil::RegTime(minutes) + ":" + StringUtil::RegTime(seconds);
}

void ViewFeverTimer::OnEnable() {
    since_sec_ = 0;
    Refresh();
}

void ViewFeverTimer::Update(float dt_sec) {
    since_sec_ += dt_sec;
    if (since_sec_ < 1) return;
    // Carries the fraction over so the ticks do not drift: 1.3 s leaves 0.3 s for the next one.
    since_sec_ = std::fmod(since_sec_, 1.0f);
    Refresh();
}

void ViewFeverTimer::Refresh() {
    Node* n = node()->Find("tf_time");
    if (!n) return;
    const std::string text = TimeText(PopupFever::GetNeedTime());
    Show(n, !text.empty());
    if (auto* t = n->GetComponent<Text>(); t && !text.empty()) t->SetText(text);
}

void RegisterFeverViews() {
    Templates::RegisterComponent("ViewFever", [](Node& n, TemplateFields&) { n.AddComponent<ViewFever>(); });
    Templates::RegisterComponent("ViewFeverTimer",
                                 [](Node& n, TemplateFields&) { n.AddComponent<ViewFeverTimer>(); });
}

}  // namespace wobble
