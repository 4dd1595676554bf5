/*
 * Connects two buttons of a panel to the ad manager for as long as the panel is enabled.
 */
#include "monetisation/TestAdMob.h"

#include "monetisation/AdMobManager.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"

namespace wobble {

void TestAdMob::OnEnable() {
    clicks_.clear();
    auto bind = [this](const char* path, void (*fn)()) {
        Node* n = node()->Find(path);
        // A missing node or button is skipped. The handlers are plain function pointers, so the
        // lambdas below cannot capture anything.
        if (auto* b = n ? n->GetComponent<Button>() : nullptr) clicks_.emplace_back(b->onClick.Add(fn));
    };
    bind("btn_init", [] { AdMobManager::GetInstance().Init(nullptr); });
    bind("btn_InterstitialAd", [] { AdMobManager::GetInstance().ShowInterstitialAd(); });
}

void TestAdMob::OnDisable() {
    clicks_.clear();
}

void TestAdMob::Register() {
    Templates::RegisterComponent("TestAdMob", [](Node& n, TemplateFields&) { n.AddComponent<TestAdMob>(); });
}

}  // namespace wobble
