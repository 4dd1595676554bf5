/*
 * Carries one gold item from its making to its end, and chains items into a shower. An item is
 * built inactive and revealed by a timer; its first enabling places it, and only then do frame
 * updates move it. Tapping, falling out and destruction from outside all meet in one removed flag,
 * so listeners hear of the end once, and only the tap goes on to pay. A shower compares items made
 * with items gone and ends when both have reached the planned number.
 */
#include "fever/FeverRain.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "fever/ViewFever.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "progression/FxPool.h"
#include "progression/RewardFx.h"
#include "services/SoundManager.h"

namespace wobble {

bool FeverRain::pause = false;

namespace {

// The item takes its own touches: it is the pointer handler of its node.
class FeverRainTouch : public Component, public PointerHandler {
public:
    void OnPointerDown(PointerEvent&) override {
        if (auto* rain = node()->GetComponent<FeverRain>()) rain->OnPointerDown();
    }
};

// The tap burst: a ring and a few sparks thrown out from where an item was caught.
FxTemplate g_burst_template;
FxPool g_bursts(g_burst_template, "Prefabs/UI/fx_fever_burst");

void PlayBurst(Vec2 world) {
    Node* burst = g_bursts.Take(FxLayer());
    if (!burst) return;
    burst->position = FXGold::WorldToParentLocal(world);
    burst->rotation = Random::Range(0.0f, 360.0f);
    burst->scale = {0.4f, 0.4f};
    const NodeHandle h = burst->Handle();
    for (std::size_t i = 0; i < burst->ChildCount(); ++i)
        if (auto* image = burst->Child(i)->GetComponent<Image>()) {
            // A burst that ran before was faded to alpha 0, so every image starts opaque again.
            image->color.a = 1;
            Tweens::ColorTo(image, Color{image->color.r, image->color.g, image->color.b, 0}, 0.35f,
                            Ease::InQuad);
        }
    Tweens::ScaleTo(burst, Vec2{1.25f, 1.25f}, 0.35f, Ease::OutQuad).OnComplete([h] {
        FxPool::Return(h.Get());
    });
}

// The shower: spawns its items on a clock and reports when the last one is gone.
class FeverShower : public Component {
public:
    FeverRain::Shower plan;
    int made = 0;
    int gone = 0;

    // Needs the plan filled in first. With 6 items and both delays at 0.5 s, items are made at
    // 0.5, 1.0 and so on up to 3.0 s, each showing half a second later. Negative delays count as
    // 0.
    void Start() {
        const NodeHandle h = handle();
        NodeTimers::After(h, std::max(0.0, plan.first_delay_sec), [h] {
            if (auto* self = Resolve<FeverShower>(h)) self->Drop();
        });
    }

private:
    void Drop() {
        const NodeHandle h = handle();
        FeverRain* item = FeverRain::Create(node());
        ++made;
        if (item) {
            item->pay = plan.pay;
            item->OnRemoved.Add([h] {
                if (auto* self = Resolve<FeverShower>(h)) self->OnItemGone();
            });
        } else {
            // An item that could not be made counts as gone at once; otherwise gone could never
            // catch up with made and the shower would not end.
            ++gone;
        }
        if (made < plan.items) {
            NodeTimers::After(h, std::max(0.0, plan.interval_sec), [h] {
                if (auto* self = Resolve<FeverShower>(h)) self->Drop();
            });
        } else {
            // If the last item failed and the others have already left, no further removal will
            // call Finish, so it is tried here too.
            Finish();
        }
    }
    void OnItemGone() {
        ++gone;
        Finish();
    }
    void Finish() {
        // Items that go down with a destroyed container also report here; the last test keeps
        // on_end from running in that case.
        if (made < plan.items || gone < made || node()->IsDestroyed()) return;
        // The callback is moved out before the node is destroyed, so running it last needs nothing
        // from this component.
        auto on_end = std::move(plan.on_end);
        plan.on_end = nullptr;
        node()->Destroy();
        if (on_end) on_end();
    }
};

}  // namespace

FeverRain* FeverRain::Create(Node* parent) {
    if (!parent) {
        Log::Warn("fever", "a gold item needs a parent");
        return nullptr;
    }
    // Read once; a round makes thirty of them.
    static FxTemplate item_template;
    if (!item_template.Load(kTemplate)) return nullptr;
    auto built = item_template.Build();
    if (!built) return nullptr;
    // Newer items go behind the older ones.
    int index = -1;
    // Finds the oldest place in the drawing order: with children A and B already falling, the new
    // item is inserted before A.
    for (std::size_t i = 0; i < parent->ChildCount(); ++i)
        if (parent->Child(i)->GetComponent<FeverRain>()) {
            index = static_cast<int>(i);
            break;
        }
    // Inactive before it joins the parent, so OnEnable, and with it Place, waits for the reveal,
    // when there is a parent whose width can be read.
    built->SetActive(false);
    Node* n = parent->AddChild(std::move(built), index);
    auto* item = n->GetComponent<FeverRain>();
    if (!item) item = n->AddComponent<FeverRain>();
    if (!n->GetComponent<FeverRainTouch>()) n->AddComponent<FeverRainTouch>();
    SoundManager::GetInstance().PlaySFX("sound_key", 2.0f, false, false, HapticManager::Level::None);
    NodeTimers::After(n->Handle(), kRevealDelay_sec, [h = n->Handle()] {
        if (Node* shown = h.Get()) shown->SetActive(true);
    });
    return item;
}

NodeHandle FeverRain::StartShower(Node& parent, Shower shower) {
    Node* box = parent.CreateChild("fever_shower");
    box->stretch = true;
    box->pivot = {0.5f, 1.0f};
    box->size = parent.size;
    auto* run = box->AddComponent<FeverShower>();
    run->plan = std::move(shower);
    // An empty shower still reports its end, but at once, inside this call, and the returned
    // handle is empty.
    if (run->plan.items <= 0) {
        auto on_end = std::move(run->plan.on_end);
        box->Destroy();
        if (on_end) on_end();
        return {};
    }
    run->Start();
    return box->Handle();
}

double FeverRain::PayNow() {
    return std::max(UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality), kMinPay);
}

float FeverRain::AnchoredY() const {
    return node()->position.y;
}

// Only the first enabling places the item; hiding and showing it later keeps its position and
// speed.
void FeverRain::OnEnable() {
    if (!inited) Place();
}

void FeverRain::Place() {
    Node* n = node();
    dy = kStartStep;
    // Half the item's width keeps it inside the side edges. In a container 640 wide, an item
    // without a width gets margin 120 and lands between -200 and 200; a container too narrow for
    // the margin puts it in the middle.
    const float margin = n->size.x > 0 ? n->size.x / 2 : 120;
    const Node* parent = n->Parent();
    const float width = parent ? parent->size.x : 640;
    const float half = width / 2 - margin;
    n->pivot = {0.5f, 0.5f};
    n->position = {half > 0 ? Random::Range(-half, half) : 0.0f, kStartAboveTop};
    n->scale = {Random::Range(0, 1) == 0 ? -1.0f : 1.0f, Random::Range(0, 1) == 0 ? -1.0f : 1.0f};
    inited = true;
}

// Time is turned into 1/45 s steps. At exactly one step per frame the item drops 8.5, then 9, then
// 9.5 units; from 80 above a container 1136 high it passes -1236 on step 58, after about 1.3 s.
void FeverRain::Update(float dt_sec) {
    if (removed) return;
    Node* n = node();
    n->rotation -= kSpinPerStep * FPS * dt_sec;
    if (pause) return;
    const float step = dt_sec * FPS;
    dy += step * kStepGrowth;
    n->position.y -= step * dy;
    const float height = n->Parent() ? n->Parent()->size.y : 1136;
    if (n->position.y < -(height + kGoneBelowBottom)) Remove();
}

void FeverRain::OnPointerDown() {
    if (removed) return;
    OnDown.Invoke();
    Collect();
}

void FeverRain::Remove() {
    if (removed) return;
    // Set before the event and the destruction, so OnDestroy, or a listener calling Remove again,
    // cannot raise OnRemoved twice.
    removed = true;
    OnRemoved.Invoke();
    node()->Destroy();
}

void FeverRain::OnDestroy() {
    if (removed) return;
    removed = true;
    OnRemoved.Invoke();
}

void FeverRain::Collect() {
    if (removed) return;
    // The position is read while the item is still in place, and the item is removed before
    // paying, so one item cannot pay twice. OnRemoved listeners therefore run before the gold
    // reaches the wallet.
    const Vec2 world = node()->LocalToWorld({0, 0});
    Remove();
    const double amount = pay ? *pay : PayNow();
    // Written this way so that NaN is turned away along with zero and negative pay; the item is
    // gone by then, but OnPaid stays silent.
    if (!(amount > 0)) return;
    const Vec2 local = FXGold::WorldToParentLocal(world);
    PlayBurst(world);
    if (FXGold* label = FXGold::Create(local.x, local.y)) {
        label->SetValue(amount);
        label->node()->scale = {2, 2};
    }
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SetGold(wallet.Gold() + amount);
    links::AchievementAdd(AchievementMetric::GoldEarned, amount);
    FxFlyCan::Play(amount, local, HapticManager::Level::Small);
    SoundManager::GetInstance().PlaySFX("sound_chick", 2.0f, false, true);
    OnPaid.Invoke(amount);
}

void RegisterFeverComponents() {
    Templates::RegisterComponent("FeverRain", [](Node& n, TemplateFields&) {
        n.AddComponent<FeverRain>();
        n.AddComponent<FeverRainTouch>();
    });
    RegisterFeverViews();
}

}  // namespace wobble
