/*
 * Shows the purchase sheet and hands the buyer's choice back to the store through the callback
 * kept in answer_. Buttons, the back key and the automatic timer all end in Answer, while any
 * other way of hiding the sheet ends in OnDisableChild. Whichever comes first takes the callback
 * out of answer_, so the other finds nothing left to call.
 */
#include "monetisation/PopupStoreSheet.h"

#include "monetisation/InAppUtil.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "shell/PopupManager.h"

namespace wobble {

void PopupStoreSheet::Register(SimStore* store) {
    PopupManager::RegisterPopup<PopupStoreSheet>(kName);
    // Without a desktop store only the popup is registered.
    if (store)
        store->SetSheetPresenter([](const SimStore::Sheet& sheet, std::function<void(bool)> answer) {
            Show(sheet, std::move(answer));
        });
}

PopupStoreSheet* PopupStoreSheet::Show(const SimStore::Sheet& sheet, std::function<void(bool)> answer) {
    auto* popup = PopupManager::GetInstance().Get<PopupStoreSheet>(kName);
    if (!popup) {
        Log::Error("store", "the purchase sheet cannot be shown; the purchase is cancelled");
        // Answered from the loop, not from inside Show, so the caller has returned before its
        // callback runs.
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
            SimStore::kAutoAnswerSec,
            [h = popup->handle(), buy] {
                if (auto* self = Resolve<PopupStoreSheet>(h)) self->Answer(buy);
            },
            TimeKind::Unscaled);
    }
    return popup;
}

void PopupStoreSheet::Fill(const SimStore::Sheet& sheet) {
    if (Text* t = node()->FindComponent<Text>("pop_sheet/tf_title"))
        t->SetText(InAppUtil::Title(sheet.product_id));
    if (Text* t = node()->FindComponent<Text>("pop_sheet/tf_desc"))
        t->SetText(InAppUtil::Description(sheet.product_id));
    if (Text* t = node()->FindComponent<Text>("pop_sheet/tf_price")) t->SetText(sheet.price);
}

void PopupStoreSheet::Answer(bool buy) {
    // A timer left running could answer the next sheet, since the same popup is used again.
    if (auto_answer_) Services::Loop().Cancel(*auto_answer_);
    auto_answer_.reset();
    // The callback is taken out before Close, because hiding the sheet answers false to whatever
    // is still in answer_ and would turn a Buy into a cancel. It runs last, when the sheet's state
    // is already cleared for another Show.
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
