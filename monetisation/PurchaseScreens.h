#pragma once
// Registers what purchases show and keep: the purchase sheet (drawn for the desktop store), the
// restore button, and the purchase records that outlive a full reset.
namespace wobble {

void RegisterPurchaseScreens();

}  // namespace wobble
