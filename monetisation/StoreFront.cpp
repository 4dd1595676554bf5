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
#include "services/LocalizingManager.h"

namespace wobble {

namespace {
Text* TextAt(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    return n ? n->GetComponent<Text>() : nullptr;
}
std::string RowPath(const InAppProduct& p) {
    return std::string("rows/slot_") + (p.suffix + 1);
}
}  // namespace

void StoreFront::Register() {
    Templates::RegisterComponent("StoreFront", [](Node& n, TemplateFields&) { n.AddComponent<StoreFront>(); });
    World::Get().RegisterScene(kSceneName, [] { return Templates::Instantiate("Prefabs/Scenes/StoreFront"); });
}

void StoreFront::OnEnable() {
    connections_.clear();
    auto refresh = [h = handle()] {
        if (auto* self = Resolve<StoreFront>(h)) self->Refresh();
    };
    connections_.emplace_back(IAPManager::GetInstance().OnChanged.Add(refresh));
    connections_.emplace_back(GoldManager::GetInstance().OnChangeGem.Add(refresh));
    connections_.emplace_back(StarterPackManager::OnChange().Add(refresh));
    for (const auto& p : InAppUtil::Catalogue()) {
        Node* btn = node()->Find(RowPath(p) + "/btn");
        auto* button = btn ? btn->GetComponent<Button>() : nullptr;
        if (!button) continue;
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
    if (Text* gem = TextAt(node(), "view_gem/tf_gem")) gem->SetText(std::to_string(GoldManager::GetInstance().Gem()));
    IAPManager& iap = IAPManager::GetInstance();
    for (const auto& p : InAppUtil::Catalogue()) {
        Node* row = node()->Find(RowPath(p));
        if (!row) continue;
        const std::string id = InAppUtil::ProductId(p.suffix);
        row->SetActive(iap.IsAvailable(id));
        if (Text* t = TextAt(row, "tf_title"))
            t->SetText(p.starter_pack ? LocalizingManager::GetStr("iap_starter")
                                      : LocalizingManager::GetStr("iap_gems", p.gems));
        if (Text* t = TextAt(row, "tf_desc"))
            t->SetText(p.removes_ads    ? LocalizingManager::GetStr("PopPurchase-msg4")
                       : p.starter_pack ? LocalizingManager::GetStr("iap_gems", p.gems)
                                        : "");
        if (Text* t = TextAt(row, "btn/tf_pay")) t->SetText(InAppString::GetString(id));
        if (p.starter_pack)
            if (auto* b = row->Find("btn") ? row->Find("btn")->GetComponent<Button>() : nullptr)
                b->interactable = StarterPackManager::CanPurchase();
    }
}

}  // namespace wobble
