// A template text with a key shows the lookup's text, and follows a change of language even while hidden.
#include <gtest/gtest.h>

#include "platform/scene/World.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/Text.h"

namespace wobble {
namespace {

std::string g_language = "en";

TEST(LocalizedText, FollowsTheLookupAndTheLanguage) {
    const auto saved = LocalizedText::lookup;
    LocalizedText::lookup = [](const std::string& key) { return key + "@" + g_language; };
    World::Get().Reset();
    Node* n = World::Get().SceneRoot().CreateChild("label");
    auto* t = n->AddComponent<Text>();
    t->text = "OK";
    auto* keyed = n->AddComponent<LocalizedText>();
    keyed->key = "common_ok";
    keyed->Refresh();
    EXPECT_EQ(t->text, "common_ok@en");
    g_language = "fr";
    n->SetActive(false);
    LocalizedText::RefreshAll();
    EXPECT_EQ(t->text, "common_ok@fr");
    // Without a lookup the template's text stays.
    LocalizedText::lookup = nullptr;
    keyed->Refresh();
    EXPECT_EQ(t->text, "common_ok@fr");
    LocalizedText::lookup = saved;
    World::Get().Reset();
}

}  // namespace
}  // namespace wobble
