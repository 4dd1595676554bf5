#pragma once
// Registers what purchases show and keep: the purchase sheet (drawn for the desktop store), the
// restore button, the developer's store front, and the purchase records that outlive a full reset.
namespace wobble {

void RegisterPurchaseScreens();

}  // namespace wobble
