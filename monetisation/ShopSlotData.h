#pragma once
// One row of the shop: what it sells and the texts it shows. A slot keeps the picture it was drawn
// with unless the data names another.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Node.h"

namespace wobble {

struct ShopSlotData {
    // A store product id, or "ad_gem", "ad_gold", "can_blast", "double_cans", "double_earnings", "super_key".
    std::string productType;
    // Texts of the row; an empty one shows nothing there.
    std::string title, desc, value_up, pay;
    // A sprite path; empty keeps the slot's own.
    std::string icon;
};

// Where a kind of slot keeps its labels, relative to the slot; nullptr: the kind has no such label.
struct ShopSlotLabels {
    const char* title;
    const char* desc;
    const char* value_up;
    const char* pay;
    const char* icon;
};

// A shop row: shows its data and passes the click of its "btn" on to OnClick while visible.
class ShopSlot : public Component {
public:
    ShopSlotData data;

    // Keeps the data, shows the slot and writes its texts.
    void SetData(const ShopSlotData& d);
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual const ShopSlotLabels& Labels() const = 0;
    virtual void OnClick() {}

private:
    ScopedConnection click_;
};

// A purchase button's rest after its tap: set(false) now and set(true) once sec have passed on the owner,
// a rest already running being cancelled first. Cancel ends a running rest at once.
class ButtonRest {
public:
    void Start(NodeHandle owner, double sec, std::function<void(bool on)> set);
    void Cancel();

private:
    TimerId timer_ = 0;
    std::function<void(bool)> set_;
};

}  // namespace wobble
