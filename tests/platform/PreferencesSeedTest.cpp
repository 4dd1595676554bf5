/*
 * Applies a JSON object to an in-memory preferences store and checks which values are stored,
 * which are skipped and which texts are refused outright.
 */
#include "platform/PreferencesSeed.h"

#include <gtest/gtest.h>

#include "platform/MemoryPreferencesStore.h"

namespace wobble {
namespace {

TEST(PreferencesSeed, EachJsonKindBecomesItsStoreKind) {
    MemoryPreferencesStore store;
    std::string error;
    ASSERT_TRUE(ApplyPreferencesSeed(
        R"({"name":"Roo","isClear":2,"SAVE_SCROLL_Y":1.5,"on":true,"big":3000000000,"list":[1],"gold":"12.5"})",
        store, &error));
    EXPECT_EQ(store.GetString("name"), "Roo");
    EXPECT_EQ(store.GetInt("isClear"), 2);
    EXPECT_FLOAT_EQ(store.GetFloat("SAVE_SCROLL_Y"), 1.5f);
    EXPECT_EQ(store.GetInt("on"), 1);
    EXPECT_EQ(store.GetString("gold"), "12.5");
    // 3000000000 is above 2147483647, the largest 32-bit int, and a list has no matching kind.
    // Both are skipped and named in the error, yet the call still succeeds.
    EXPECT_FALSE(store.HasKey("big"));
    EXPECT_FALSE(store.HasKey("list"));
    EXPECT_NE(error.find("big"), std::string::npos);
    EXPECT_NE(error.find("list"), std::string::npos);
}

TEST(PreferencesSeed, NotAnObjectIsRefused) {
    MemoryPreferencesStore store;
    for (const char* text : {"", "[1,2]", "{oops", "42"}) {
        std::string error;
        EXPECT_FALSE(ApplyPreferencesSeed(text, store, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    // The four texts share one store, so this shows that none of them wrote anything.
    EXPECT_TRUE(store.Values().empty());
}

}  // namespace
}  // namespace wobble
