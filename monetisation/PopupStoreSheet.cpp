#include "monetisation/PopupStoreSheet.h"

#include "monetisation/InAppUtil.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {
Text* TextAt(Node& root, const char* path) {
    Node* n = root.Find(path);
    return n ? n->GetComponent<Text>() : nullptr;
}
}  // namespace

void PopupStoreSheet::Register(SimStore* store) {
    PopupManager::RegisterPopup<PopupStoreSheet>(kName);
    if (store)
        store->SetSheetPresenter([](const SimStore::Sheet& sheet, std::function<void(bool)> answer) {
            Show(sheet, std::move(answer));
        });
}

PopupStoreSheet* PopupStoreSheet::Show(const SimStore::Sheet& sheet, std::function<void(bool)> answer) {
    auto* popup = PopupManager::GetInstance().Get<PopupStoreSheet>(kName);
    if (!popup) {
        Log::Error("store", "the purchase sheet cannot be shown; the purchase is cancelled");
        Services::Loop().Delay(0, [answer = std::move(answer)] { answer(false); });
        return nullptr;
    }
    // A sheet still up from an earlier purchase gives way to this one.
    if (popup->answer_) popup->Answer(false);
    popup->answer_ = std::move(answer);
    popup->Fill(sheet);
    popup->Open();
    if (sheet.mode == "auto-buy" || sheet.mode == "auto-cancel") {
        const bool buy = sheet.mode == "auto-buy";
        popup->auto_answer_ = Services::Loop().Delay(
            SimStore::kAutoAnswerSec, [h = popup->handle(), buy] {
                if (auto* self = Resolve<PopupStoreSheet>(h)) self->Answer(buy);
            },
            TimeKind::Unscaled);
    }
    return popup;
}

void PopupStoreSheet::Fill(const SimStore::Sheet& sheet) {
    const InAppProduct* p = InAppUtil::Find(sheet.product_id);
    std::string title = sheet.product_id, desc;
    if (p && p->starter_pack) {
        title = LocalizingManager::GetStr("iap_starter");
        desc = LocalizingManager::GetStr("iap_gems", p->gems);
    } else if (p) {
        title = LocalizingManager::GetStr("iap_gems", p->gems);
        if (p->removes_ads) desc = LocalizingManager::GetStr("PopPurchase-msg4");
    }
    if (Text* t = TextAt(*node(), "pop_sheet/tf_title")) t->SetText(title);
    if (Text* t = TextAt(*node(), "pop_sheet/tf_desc")) t->SetText(desc);
    if (Text* t = TextAt(*node(), "pop_sheet/tf_price")) t->SetText(sheet.price);
}

void PopupStoreSheet::Answer(bool buy) {
    if (auto_answer_) Services::Loop().Cancel(*auto_answer_);
    auto_answer_.reset();
    auto answer = std::move(answer_);
    answer_ = nullptr;
    Close();
    if (answer) answer(buy);
}

void PopupStoreSheet::OnBackPressed() {
    Answer(false);
}

void PopupStoreSheet::OnEnableChild() {
    connections_.clear();
    const std::pair<const char*, bool> buttons[] = {
        {"pop_sheet/btn_buy", true}, {"pop_sheet/btn_cancel", false}, {"btn_dimmed", false}};
    for (const auto& [path, buy] : buttons) {
        Node* n = node()->Find(path);
        if (auto* button = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(button->onClick.Add([h = handle(), buy = buy] {
                if (auto* self = Resolve<PopupStoreSheet>(h)) self->Answer(buy);
            }));
    }
}

void PopupStoreSheet::OnDisableChild() {
    connections_.clear();
    // Hidden any other way (a scene change), the sheet counts as cancelled.
    if (auto_answer_) Services::Loop().Cancel(*auto_answer_);
    auto_answer_.reset();
    auto answer = std::move(answer_);
    answer_ = nullptr;
    if (answer) answer(false);
}

}  // namespace wobble
