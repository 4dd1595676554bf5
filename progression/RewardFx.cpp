#include "progression/RewardFx.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "economy/StringUtil.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/ViewCurrency.h"
#include "scene/SceneGame.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {

std::string PlainDecimal(double amount) {
    // Whole amounts read without a fraction; others keep what they have.
    if (std::floor(amount) == amount && std::fabs(amount) < 1e15)
        return std::to_string(static_cast<long long>(amount));
    std::string s = std::to_string(amount);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

Vec2 ScreenCentreLocal() {
    return FXGold::ScreenToParentLocal({World::kCanvasWidth / 2, World::kCanvasHeight / 2}, 0);
}

// Random point inside the unit circle.
Vec2 RandomInUnitCircle() {
    for (;;) {
        const Vec2 p{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y <= 1) return p;
    }
}

}  // namespace

Node& FxLayer() {
    return *PopupManager::GetInstance().node();
}

bool FxTemplate::Load(const std::string& resource_path) {
    if (root) return true;
    file = Assets::Resolve(resource_path, ".json");
    std::string text;
    if (!Assets::ReadText(file, &text)) {
        Log::Warn("RewardFx", "cannot read template " + file);
        return false;
    }
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        Log::Warn("RewardFx", "template " + file + " is not valid JSON");
        return false;
    }
    root = std::make_shared<const nlohmann::json>(std::move(json));
    return true;
}

std::unique_ptr<Node> FxTemplate::Build() const {
    if (!root) return nullptr;
    std::vector<std::string> errors;
    auto node = Templates::Build(*root, file, &errors);
    for (const auto& e : errors) Log::Warn("RewardFx", e);
    return node;
}

// ---- labels

Vec2 FXGold::ScreenToParentLocal(Vec2 screen_px, float offsetY_units) {
    // The layer covers the canvas centred on the world origin, so screen -> world is the whole job.
    const Vec2 world{screen_px.x - World::kCanvasWidth / 2, World::kCanvasHeight / 2 - screen_px.y};
    return {world.x, world.y + offsetY_units};
}

Vec2 FXGold::WorldToParentLocal(Vec2 world) {
    return FxLayer().WorldToLocal(world);
}

void FXGold::SetValue(double amount) {
    value = amount;
    Node* label = node()->Find("tf_gold");
    if (Text* t = label ? label->GetComponent<Text>() : nullptr) t->SetText(ValueText());
}

std::string FXGold::ValueText() const {
    return "+" + StringUtil::ParseMoney(value);
}
std::string FXGem::ValueText() const {
    return "+" + PlainDecimal(value);
}
std::string FXKey::ValueText() const {
    return "+" + PlainDecimal(value);
}

template <typename T>
T* FXGold::Spawn(const char* resource_path, float x, float y, float rise_sec) {
    auto built = Templates::Instantiate(resource_path);
    if (!built) {
        Log::Warn("RewardFx", std::string("no label template ") + resource_path);
        return nullptr;
    }
    Node* n = FxLayer().AddChild(std::move(built));
    n->pivot = {0.5f, 0.5f};
    n->position = {x, y};
    T* fx = n->GetComponent<T>();
    if (!fx) fx = n->AddComponent<T>();
    Tweens::MoveTo(n, {x, y + 50}, rise_sec, Ease::Linear).OnComplete([h = n->Handle()] {
        if (Node* gone = h.Get()) gone->Destroy();
    });
    return fx;
}

FXGold* FXGold::Create(float x, float y) {
    return Spawn<FXGold>("Prefabs/UI/fx_gold", x, y, 1.0f);
}
FXGem* FXGem::Create(float x, float y) {
    return Spawn<FXGem>("Prefabs/UI/fx_gem", x, y, 2.0f);
}
FXGem* FXGem::CreatePoint(float x, float y) {
    return Spawn<FXGem>("Prefabs/UI/fx_point", x, y, 2.0f);
}
FXKey* FXKey::Create(float x, float y) {
    return Spawn<FXKey>("Prefabs/UI/fx_key", x, y, 2.0f);
}

// ---- flying icons

int FxFly::GetCountFromAmount(double amount) {
    if (!(amount > 0)) return 1;
    if (amount < 5) return std::max(1, static_cast<int>(amount));
    const int n = static_cast<int>(std::floor(std::log10(std::min(amount, 1e12)))) + 5;
    return std::min(n, 20);
}

void FxFly::Play(FxTemplate& cached, const std::string& resource_path, Vec2 end_local, double amount,
                 std::optional<Vec2> start_local, HapticManager::Level arrival,
                 std::optional<int> count_override) {
    if (!cached.Load(resource_path)) return;
    const int count = count_override ? *count_override : GetCountFromAmount(amount);
    if (count <= 0) return;
    const Vec2 start = start_local ? *start_local : ScreenCentreLocal();
    Node& layer = FxLayer();

    // Later icons go in below the first one, so the first to leave stays on top.
    auto slot = std::make_shared<int>(-1);
    auto spawn = [&cached, slot, start, end_local, arrival, layer_handle = layer.Handle()] {
        Node* owner = layer_handle.Get();
        if (!owner) return;
        auto built = cached.Build();
        if (!built) return;
        Node* icon;
        if (*slot < 0) {
            // Under the rising labels on top, so a label stays readable over the icons leaving its spot.
            int index = static_cast<int>(owner->ChildCount());
            while (index > 0 && owner->Child(static_cast<std::size_t>(index - 1))->GetComponent<FXGold>())
                --index;
            icon = owner->AddChild(std::move(built), index);
            *slot = icon->SiblingIndex();
        } else {
            icon = owner->AddChild(std::move(built), std::min(*slot, static_cast<int>(owner->ChildCount())));
        }
        icon->position = start;
        const Vec2 scatter = start + RandomInUnitCircle() * 100.0f;
        const NodeHandle h = icon->Handle();
        Tweens::Sequence(h)
            .Append(Tweens::MoveTo(icon, scatter, 0.4f, Ease::OutQuad))
            .Append(Tweens::MoveTo(icon, end_local, 0.5f, Ease::InQuad))
            .OnComplete([h, arrival] {
                HapticManager::PlayEach(arrival);
                if (Node* n = h.Get()) n->Destroy();
            });
    };
    spawn();
    for (int i = 1; i < count; ++i) NodeTimers::After(layer.Handle(), i * kSpawnInterval_sec, spawn);
}

template <typename T>
T* FxFly::FindDisplay() {
    Node& layer = FxLayer();
    std::vector<T*> found;
    for (std::size_t i = layer.ChildCount(); i-- > 0;) {
        Node* child = layer.Child(i);
        if (!child->ActiveInHierarchy() || child->IsDestroyed()) continue;
        found.clear();
        child->GetComponentsInChildren(found);
        for (T* d : found)
            if (d->IsActiveAndEnabled()) return d;
    }
    found.clear();
    World::Get().SceneRoot().GetComponentsInChildren(found, true);
    return found.empty() ? nullptr : found.front();
}

FxTemplate FxFlyCan::cached;
FxTemplate FxFlyGem::cached;
FxTemplate FxFlyKey::cached;
FxTemplate FxFlySec::cached;
FxTemplate FxFlySuper::cached;

void FxFlyCan::Play(double amount, std::optional<Vec2> start_local, HapticManager::Level arrival,
                    std::optional<int> count) {
    std::optional<Vec2> end_world;
    if (ViewGold* view = FxFly::FindDisplay<ViewGold>()) {
        end_world = view->GetGoldDestinationPosition();
    } else if (SceneGame* game = SceneGame::GetInstance()) {
        end_world = game->GetGoldHudPosition();
    }
    if (!end_world) return;
    FxFly::Play(cached, "Prefabs/UI/fx_fly_can", FxFly::WorldToParentLocal(*end_world), amount, start_local,
                arrival, count);
}

void FxFlyGem::Play(int amount, std::optional<Vec2> start_local, HapticManager::Level arrival) {
    ViewGem* view = FxFly::FindDisplay<ViewGem>();
    if (!view) return;
    FxFly::Play(cached, "Prefabs/UI/fx_fly_gem", FxFly::WorldToParentLocal(view->GetGemDestinationPosition()),
                amount, start_local, arrival);
}

void FxFlyKey::Play(double amount, std::optional<Vec2> start_local) {
    ViewKey* view = FxFly::FindDisplay<ViewKey>();
    if (!view) return;
    FxFly::Play(cached, "Prefabs/UI/fx_fly_key", FxFly::WorldToParentLocal(view->GetKeyDestinationPosition()),
                amount, start_local, HapticManager::Level::Small);
}

void FxFlySec::Play(double amount) {
    ViewGold* view = FxFly::FindDisplay<ViewGold>();
    if (!view) return;
    FxFly::Play(cached, "Prefabs/UI/fx_fly_sec", FxFly::WorldToParentLocal(view->GetSecDestinationPosition()),
                amount, std::nullopt, HapticManager::Level::Small);
}

void FxFlySuper::Play(double amount) {
    ViewKey* view = FxFly::FindDisplay<ViewKey>();
    if (!view) return;
    FxFly::Play(cached, "Prefabs/UI/fx_fly_super",
                FxFly::WorldToParentLocal(view->GetKeyDestinationPosition()), amount, std::nullopt,
                HapticManager::Level::Small);
}

// ---- confetti

const Color PopParticle::FrameColors[7] = {
    {235 / 255.f, 119 / 255.f, 148 / 255.f, 1}, {239 / 255.f, 202 / 255.f, 108 / 255.f, 1},
    {71 / 255.f, 181 / 255.f, 236 / 255.f, 1},  {160 / 255.f, 162 / 255.f, 200 / 255.f, 1},
    {172 / 255.f, 189 / 255.f, 120 / 255.f, 1}, {51 / 255.f, 197 / 255.f, 174 / 255.f, 1},
    {255 / 255.f, 228 / 255.f, 62 / 255.f, 1},
};

namespace {
FxTemplate g_particle;
}

PopParticle* PopParticle::Create(Node* parent) {
    auto built = Templates::Instantiate("Prefabs/UI/PopParticle");
    if (!built) {
        Log::Warn("RewardFx", "no confetti template");
        return nullptr;
    }
    Node* host = parent ? parent : &FxLayer();
    Node* n = host->AddChild(std::move(built));
    n->stretch = true;
    n->pivot = {0.5f, 0.5f};
    n->position = {0, 0};
    n->scale = {1, 1};
    // Stretching is applied on the next layout; take the size now so the first particles land right.
    n->size = host->size.x > 0 ? host->size : Vec2{World::kCanvasWidth, World::kCanvasHeight};
    PopParticle* rain = n->GetComponent<PopParticle>();
    if (!rain) rain = n->AddComponent<PopParticle>();
    return rain;
}

void PopParticle::CreateParticle() {
    ++count;
    if (!g_particle.Load("Prefabs/UI/mc_particle")) return;
    auto built = g_particle.Build();
    if (!built) return;
    Node* p = node()->AddChild(std::move(built));
    p->pivot = {0.5f, 0.5f};
    // Placed from the rain's top-left corner, along its top edge.
    p->position = {-node()->size.x / 2 + Random::Range(0.0f, 1.0f) * 640.0f, node()->size.y / 2};
    p->scale = {1, 1};
    p->rotation = 0;
    if (Image* img = p->GetComponent<Image>()) img->color = FrameColors[Random::Range(0, 6)];
    Particle particle;
    particle.node = p->Handle();
    particle.speed = Random::Range(0.0f, 1.0f) * 5 + 1;
    particle.r = Random::Range(0, 1) == 0 ? -4.0f : 4.0f;
    particles.push_back(particle);
}

void PopParticle::Move(float step) {
    // Falls faster while the rain is still thin.
    const float extra = static_cast<float>(std::max(kTotal - count, 0)) / kTotal * 10;
    for (std::size_t i = particles.size(); i-- > 0;) {
        Node* p = particles[i].node.Get();
        if (!p) {
            particles.erase(particles.begin() + static_cast<long>(i));
            continue;
        }
        p->position.y -= (extra + particles[i].speed) * step;
        p->rotation += -particles[i].r * step;
        p->scale.x -= 0.015f * step;
        p->scale.y -= 0.015f * step;
        if (p->size.x * p->scale.x < 1) {
            p->Destroy();
            particles.erase(particles.begin() + static_cast<long>(i));
        }
    }
}

void PopParticle::Update(float dt_sec) {
    if (removed) return;
    const float step = dt_sec * 60;
    if (count < kTotal && Random::Range(0.0f, 1.0f) < 0.5f) CreateParticle();
    Move(step);
    if (count >= kTotal && particles.empty()) {
        removed = true;
        node()->Destroy();
    }
}

void PopParticle::OnDestroy() {
    for (auto& p : particles)
        if (Node* n = p.node.Get()) n->Destroy();
    particles.clear();
}

}  // namespace wobble
