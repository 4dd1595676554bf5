/*
 * Lists the catalogue's products and redraws the whole list whenever the store, the gem count or
 * the starter pack's state changes. OnEnable connects the listeners and row buttons, fills the
 * rows once and only then starts the store, so that its later news arrives through the same
 * Refresh. One vector holds the connections, and clearing it drops them together.
 */
#include "monetisation/StoreFront.h"

#include "economy/GoldManager.h"
#include "monetisation/IAPManager.h"
#include "monetisation/InAppString.h"
#include "monetisation/InAppUtil.h"
#include "monetisation/StarterPackManager.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {
// Drops the suffix's first character, so "_x" gives "rows/slot_x"; the suffix must not be empty.
std::string RowPath(const InAppProduct& p) {
    return std::string("rows/slot_") + (p.suffix + 1);
}
}  // namespace

void StoreFront::Register() {
    Templates::RegisterComponent("StoreFront",
                                 [](Node& n, TemplateFields&) { n.AddComponent<StoreFront>(); });
    World::Get().RegisterScene(kSceneName,
                               [] { return Templates::Instantiate("Prefabs/Scenes/StoreFront"); });
}

void StoreFront::OnEnable() {
    // Starts from an empty list, so that enabling twice does not connect a listener twice.
    connections_.clear();
    auto refresh = [h = handle()] {
        if (auto* self = Resolve<StoreFront>(h)) self->Refresh();
    };
    connections_.emplace_back(IAPManager::GetInstance().OnChanged.Add(refresh));
    connections_.emplace_back(GoldManager::GetInstance().OnChangeGem.Add(refresh));
    connections_.emplace_back(StarterPackManager::OnChange().Add(refresh));
    for (const auto& p : InAppUtil::Catalogue()) {
        auto* button = node()->FindComponent<Button>(RowPath(p) + "/btn");
        if (!button) continue;
        // The click handler keeps its own copy of the id, as it runs long after this loop has
        // ended.
        const std::string id = InAppUtil::ProductId(p.suffix);
        connections_.emplace_back(button->onClick.Add([id] { InAppUtil::Purchase(id); }));
    }
    Refresh();
    IAPManager::Init();
}

void StoreFront::OnDisable() {
    connections_.clear();
}

void StoreFront::Refresh() {
    if (Text* gem = node()->FindComponent<Text>("view_gem/tf_gem"))
        gem->SetText(std::to_string(GoldManager::GetInstance().Gem()));
    IAPManager& iap = IAPManager::GetInstance();
    for (const auto& p : InAppUtil::Catalogue()) {
        Node* row = node()->Find(RowPath(p));
        if (!row) continue;
        const std::string id = InAppUtil::ProductId(p.suffix);
        // A hidden row is still filled below, so its texts are right when the store offers it
        // again.
        row->SetActive(iap.IsAvailable(id));
        // A pack with nothing beside it keeps its title on the row's middle line.
        if (Text* t = row->FindComponent<Text>("tf_title")) {
            t->SetText(InAppUtil::Title(id));
            t->node()->position.y = InAppUtil::Description(id).empty() ? 0 : 14;
        }
        if (Text* t = row->FindComponent<Text>("tf_desc")) t->SetText(InAppUtil::Description(id));
        if (Text* t = row->FindComponent<Text>("btn/tf_pay")) t->SetText(InAppString::GetString(id));
        // Only the starter pack can sell out; the other rows' buttons keep the state they have.
        if (auto* b = p.starter_pack ? row->FindComponent<Button>("btn") : nullptr)
            b->interactable = StarterPackManager::CanPurchase();
    }
}

}  // namespace wobble
