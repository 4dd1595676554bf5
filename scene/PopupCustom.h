#pragma once
// The customisation panel and the rename dialog.
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class Toggle;

class PopupCustom : public PopupBase {
public:
    static PopupCustom* Create();
    static constexpr float kPanelOffset = 640;
    // Raised as soon as the panel starts closing (the screen leaves its CUSTOM activity then).
    static Event<> OnClose;

    void Open() override;
    void Close() override;
    bool isOpen = false;

    // The toggle index that is on in a group node's children, or -1.
    static int ActiveIndex(Node* group);

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void SelectItemForTab();
    void OnItemOn(int item);
    std::vector<ScopedConnection> connections_;
};

class PopupName : public PopupBase {
public:
    static constexpr int kLimit = 15;
    static PopupName* Create();
    // Called with the new name after a confirmed change (the main screen shows it).
    static std::function<void(const std::string&)> on_renamed;
    void Confirm();

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    std::vector<ScopedConnection> connections_;
};

void RegisterPetPopups();

}  // namespace wobble
