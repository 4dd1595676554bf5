/*
 * Plays the reward effects from pooled nodes. A template is read and parsed once, a pool hands out
 * nodes built from it, and each node goes back to its pool when its tween or its update loop ends.
 * Labels and flying icons sit on the popup layer and are driven by tweens, while the confetti may
 * sit on another parent and moves its own pieces each frame. Callbacks hold node handles instead
 * of pointers, because a node can be destroyed while its effect is still running.
 */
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
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/FxPool.h"
#include "progression/ViewCurrency.h"
#include "scene/SceneGame.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {

std::string PlainDecimal(double amount) {
    // Whole amounts read without a fraction; others keep what they have.
    if (std::floor(amount) == amount && std::fabs(amount) < 1e15)
        return std::to_string(static_cast<long long>(amount));
    // std::to_string writes six decimals, so 2.5 arrives as "2.500000" and is trimmed to "2.5".
    // For 1e15 the trimming stops at the point, which is then dropped, so the zeros of the whole
    // part survive.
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
    // Draws points in the square around the circle and rejects those outside it, which spreads
    // them evenly over the disc. About 79% of draws are accepted, so the loop rarely runs long.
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
    // The first successful load wins and later paths are ignored. A failed load leaves root empty,
    // so the next call tries again.
    if (root) return true;
    file = Assets::Resolve(resource_path, ".json");
    std::string text;
    if (!Assets::ReadText(file, &text)) {
        Log::Warn("RewardFx", "cannot read template " + file);
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which must be
    // tested before the result is kept.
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
    // Build errors are only logged; whatever node the builder produced is still returned.
    std::vector<std::string> errors;
    auto node = Templates::Build(*root, file, &errors);
    for (const auto& e : errors) Log::Warn("RewardFx", e);
    return node;
}

// ---- labels

Vec2 FXGold::ScreenToParentLocal(Vec2 screen_px, float offsetY_units) {
    // The layer covers the canvas centred on the world origin, so screen -> world is the whole job.
    const Vec2 world{screen_px.x - World::kCanvasWidth / 2, World::kCanvasHeight / 2 - screen_px.y};
    // Screen y grows downwards and world y upwards, hence the flipped subtraction: the screen's
    // top-left (0, 0) becomes (-width/2, +height/2) and its centre becomes (0, 0).
    return {world.x, world.y + offsetY_units};
}

Vec2 FXGold::WorldToParentLocal(Vec2 world) {
    return FxLayer().WorldToLocal(world);
}

void FXGold::SetValue(double amount) {
    value = amount;
    Node* label = node()->Find("tf_gold");
    // ValueText is virtual, so the same call writes money format for gold and plain decimals for
    // gems and keys. Without a "tf_gold" text the amount is still stored.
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

namespace {
// One pool per label kind; a label rises, then goes back to its pool.
FxTemplate g_gold_label, g_gem_label, g_point_label, g_key_label;
FxPool g_gold_labels(g_gold_label, "Prefabs/UI/fx_gold");
FxPool g_gem_labels(g_gem_label, "Prefabs/UI/fx_gem");
FxPool g_point_labels(g_point_label, "Prefabs/UI/fx_point");
FxPool g_key_labels(g_key_label, "Prefabs/UI/fx_key");
}  // namespace

template <typename T>
T* FXGold::Spawn(FxPool& pool, float x, float y, float rise_sec) {
    Node* n = pool.Take(FxLayer());
    if (!n) {
        Log::Warn("RewardFx", "no label template");
        return nullptr;
    }
    n->pivot = {0.5f, 0.5f};
    n->position = {x, y};
    // A reused node may already carry the component from an earlier rise, so one is added only
    // when it is absent. The callers pair each pool with a single label type, which keeps T
    // matched to the node.
    T* fx = n->GetComponent<T>();
    if (!fx) fx = n->AddComponent<T>();
    Tweens::MoveTo(n, {x, y + 50}, rise_sec, Ease::Linear).OnComplete([h = n->Handle()] {
        FxPool::Return(h.Get());
    });
    return fx;
}

FXGold* FXGold::Create(float x, float y) {
    return Spawn<FXGold>(g_gold_labels, x, y, 1.0f);
}
FXGem* FXGem::Create(float x, float y) {
    return Spawn<FXGem>(g_gem_labels, x, y, 2.0f);
}
FXGem* FXGem::CreatePoint(float x, float y) {
    return Spawn<FXGem>(g_point_labels, x, y, 2.0f);
}
FXKey* FXKey::Create(float x, float y) {
    return Spawn<FXKey>(g_key_labels, x, y, 2.0f);
}

// ---- flying icons

int FxFly::GetCountFromAmount(double amount) {
    // Written as a negation so that NaN also ends here, along with zero and negative amounts.
    // Below 5 the fraction is cut off, so 4.9 gives 4, and 0.5 is lifted from 0 to 1.
    if (!(amount > 0)) return 1;
    if (amount < 5) return std::max(1, static_cast<int>(amount));
    // Amounts from 5 to just under 10 give 0 + 5 = 5, 10 gives 6 and 250 gives 2 + 5 = 7. Limiting
    // the amount to 1e12 also keeps infinity out of the integer conversion.
    const int n = static_cast<int>(std::floor(std::log10(std::min(amount, 1e12)))) + 5;
    return std::min(n, 20);
}

void FxFly::Play(FxPool& pool, Vec2 end_local, double amount, std::optional<Vec2> start_local,
                 HapticManager::Level arrival, std::optional<int> count_override) {
    // An override is used as it stands, so 0 or a negative count plays nothing, whereas an amount
    // of 0 without an override still flies one icon.
    const int count = count_override ? *count_override : GetCountFromAmount(amount);
    if (count <= 0) return;
    const Vec2 start = start_local ? *start_local : ScreenCentreLocal();
    Node& layer = FxLayer();

    // Every icon of the burst is placed now and waits hidden for its turn. Later icons go in below the
    // first one, so the first to leave stays on top; all go under the rising labels on top, so a label
    // stays readable over the icons leaving its spot.
    int slot = static_cast<int>(layer.ChildCount());
    // Steps down past the active labels at the top and stops at the first other child. With the
    // children popup, can, label, label, slot goes from 4 to 2, so the icons enter above the old
    // can and below both labels.
    while (slot > 0) {
        const Node* above = layer.Child(static_cast<std::size_t>(slot - 1));
        if (!above->GetComponent<FXGold>() || !above->ActiveSelf()) break;
        --slot;
    }
    for (int i = 0; i < count; ++i) {
        // The index is limited to the current child count, which is read again for each icon
        // because taking nodes can change it.
        Node* icon = pool.Take(layer, std::min(slot, static_cast<int>(layer.ChildCount())));
        if (!icon) return;
        icon->position = start;
        const Vec2 scatter = start + RandomInUnitCircle() * 100.0f;
        const NodeHandle h = icon->Handle();
        TweenHandle flight = Tweens::Sequence(h);
        // Icon i waits i * 0.08 s before it shows. Icon 3 appears at 0.24 s and, after 0.4 s of
        // scattering and 0.5 s of flight, lands at 1.14 s. The first icon needs no wait and stays
        // visible.
        if (i > 0) {
            icon->SetActive(false);
            flight.AppendInterval(static_cast<float>(i * kSpawnInterval_sec)).AppendCallback([h] {
                if (Node* n = h.Get()) n->SetActive(true);
            });
        }
        flight.Append(Tweens::MoveTo(icon, scatter, 0.4f, Ease::OutQuad))
            .Append(Tweens::MoveTo(icon, end_local, 0.5f, Ease::InQuad))
            .OnComplete([h, arrival] {
                HapticManager::PlayEach(arrival);
                FxPool::Return(h.Get());
            });
    }
}

template <typename T>
T* FxFly::FindDisplay() {
    Node& layer = FxLayer();
    static std::vector<T*> found;  // kept between calls: looking allocates nothing once warm
    // Scans from the top child down so that a display in the frontmost popup wins over one in a
    // popup beneath it.
    for (std::size_t i = layer.ChildCount(); i-- > 0;) {
        Node* child = layer.Child(i);
        if (!child->ActiveInHierarchy() || child->IsDestroyed()) continue;
        found.clear();
        child->GetComponentsInChildren(found);
        for (T* d : found)
            if (d->IsActiveAndEnabled()) return d;
    }
    // The list is emptied first because it still holds the disabled displays of the last child
    // searched. This fallback takes the first match in the scene without the enabled test used
    // above.
    found.clear();
    World::Get().SceneRoot().GetComponentsInChildren(found, true);
    return found.empty() ? nullptr : found.front();
}

FxTemplate FxFlyCan::cached;
FxTemplate FxFlyGem::cached;
FxTemplate FxFlyKey::cached;
FxTemplate FxFlySec::cached;
FxTemplate FxFlySuper::cached;

namespace {
// Each pool is given the template defined above it; that order has the templates constructed
// before the pools that refer to them.
FxPool g_cans(FxFlyCan::cached, "Prefabs/UI/fx_fly_can");
FxPool g_gems(FxFlyGem::cached, "Prefabs/UI/fx_fly_gem");
FxPool g_keys(FxFlyKey::cached, "Prefabs/UI/fx_fly_key");
FxPool g_secs(FxFlySec::cached, "Prefabs/UI/fx_fly_sec");
FxPool g_supers(FxFlySuper::cached, "Prefabs/UI/fx_fly_super");
}  // namespace

void FxFlyCan::Play(double amount, std::optional<Vec2> start_local, HapticManager::Level arrival,
                    std::optional<int> count) {
    std::optional<Vec2> end_world;
    if (ViewGold* view = FxFly::FindDisplay<ViewGold>()) {
        end_world = view->GetGoldDestinationPosition();
    } else if (SceneGame* game = SceneGame::GetInstance()) {
        end_world = game->GetGoldHudPosition();
    }
    if (!end_world) return;
    // The end point is worked out once at launch, so icons already in the air do not follow a
    // display that moves.
    FxFly::Play(g_cans, FxFly::WorldToParentLocal(*end_world), amount, start_local, arrival, count);
}

void FxFlyGem::Play(int amount, std::optional<Vec2> start_local, HapticManager::Level arrival) {
    ViewGem* view = FxFly::FindDisplay<ViewGem>();
    if (!view) return;
    FxFly::Play(g_gems, FxFly::WorldToParentLocal(view->GetGemDestinationPosition()), amount, start_local,
                arrival);
}

void FxFlyKey::Play(double amount, std::optional<Vec2> start_local) {
    ViewKey* view = FxFly::FindDisplay<ViewKey>();
    if (!view) return;
    FxFly::Play(g_keys, FxFly::WorldToParentLocal(view->GetKeyDestinationPosition()), amount, start_local,
                HapticManager::Level::Small);
}

void FxFlySec::Play(double amount) {
    ViewGold* view = FxFly::FindDisplay<ViewGold>();
    if (!view) return;
    FxFly::Play(g_secs, FxFly::WorldToParentLocal(view->GetSecDestinationPosition()), amount, std::nullopt,
                HapticManager::Level::Small);
}

void FxFlySuper::Play(double amount) {
    ViewKey* view = FxFly::FindDisplay<ViewKey>();
    if (!view) return;
    FxFly::Play(g_supers, FxFly::WorldToParentLocal(view->GetKeyDestinationPosition()), amount, std::nullopt,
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
FxTemplate g_rain, g_particle;
FxPool g_rains(g_rain, "Prefabs/UI/PopParticle");
FxPool g_particles(g_particle, "Prefabs/UI/mc_particle");
}  // namespace

PopParticle* PopParticle::Create(Node* parent) {
    Node* host = parent ? parent : &FxLayer();
    Node* n = g_rains.Take(*host);
    if (!n) {
        Log::Warn("RewardFx", "no confetti template");
        return nullptr;
    }
    n->stretch = true;
    n->pivot = {0.5f, 0.5f};
    n->position = {0, 0};
    n->scale = {1, 1};
    // Stretching is applied on the next layout; take the size now so the first particles land right.
    n->size = host->size.x > 0 ? host->size : Vec2{World::kCanvasWidth, World::kCanvasHeight};
    PopParticle* rain = n->GetComponent<PopParticle>();
    if (!rain) rain = n->AddComponent<PopParticle>();
    // A reused rain still has the state of its last run. If removed stayed true, Update would
    // return at once and the new rain would never start.
    rain->count = 0;
    rain->removed = false;
    rain->particles.clear();
    rain->particles.reserve(kTotal);
    return rain;
}

void PopParticle::CreateParticle() {
    // Counted before the node is taken, so a piece that cannot be made still uses up its turn and
    // the rain can reach its end.
    ++count;
    Node* p = g_particles.Take(*node());
    if (!p) return;
    p->pivot = {0.5f, 0.5f};
    // Placed from the rain's top-left corner, along its top edge.
    p->position = {-node()->size.x / 2 + Random::Range(0.0f, 1.0f) * 640.0f, node()->size.y / 2};
    // Move left a reused piece shrunken and turned, so its scale and rotation start afresh.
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
    // Runs backwards so that erasing an entry does not make the loop skip the one after it.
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
        // A piece ends by shrinking, not by reaching the bottom. One that is 20 units wide drops
        // below 1 unit after 64 steps, a little over a second.
        if (p->size.x * p->scale.x < 1) {
            FxPool::Return(p);
            particles.erase(particles.begin() + static_cast<long>(i));
        }
    }
}

void PopParticle::Update(float dt_sec) {
    if (removed) return;
    // One step is a sixtieth of a second, so movement keeps its speed at other frame rates.
    // Creation is rolled once per call and is not scaled by time.
    const float step = dt_sec * 60;
    if (count < kTotal && Random::Range(0.0f, 1.0f) < 0.5f) CreateParticle();
    Move(step);
    // Both tests are needed: the list can be empty early on, before the first piece is created or
    // between two pieces.
    if (count >= kTotal && particles.empty()) {
        removed = true;
        FxPool::Return(node());
    }
}

std::size_t PopParticle::PooledPieces() {
    return g_particles.FreeCount();
}
std::size_t PopParticle::BuiltPieces() {
    return g_particles.Built();
}

void PopParticle::OnDestroy() {
    // Pieces still falling are destroyed here and do not return to their pool.
    for (auto& p : particles)
        if (Node* n = p.node.Get()) n->Destroy();
    particles.clear();
}

}  // namespace wobble
