/*
 * Fills the Text on the same node with what the static lookup returns for the key, for one
 * component or for those under every World root, inactive ones included.
 */
#include "platform/ui/LocalizedText.h"

#include <vector>

#include "platform/scene/World.h"
#include "platform/ui/Text.h"

namespace wobble {

LocalizedText::Lookup LocalizedText::lookup = nullptr;

void LocalizedText::Refresh() {
    if (!lookup || key.empty()) return;
    if (auto* t = node()->GetComponent<Text>()) t->SetText(lookup(key));
}

void LocalizedText::RefreshAll() {
    World::Get().ForEachRoot([](Node& root) {
        std::vector<LocalizedText*> keyed;
        root.GetComponentsInChildren(keyed, true);
        for (LocalizedText* k : keyed) k->Refresh();
    });
}

}  // namespace wobble
