/*
 * Checks how a scenario's JSON becomes named queues of answers. Nested objects are flattened to
 * dotted names, Next takes answers in order and keeps giving the last one, and a name that is
 * absent gives the caller's default. Input that is refused must give a reason and leave the
 * scenario as it was.
 */
#include "platform/SimScenario.h"

#include <gtest/gtest.h>

namespace wobble {
namespace {

TEST(SimScenario, QueuesHandOutInOrderAndRepeatTheLast) {
    SimScenario s;
    std::string why;
    ASSERT_TRUE(SimScenario::Parse(R"({
        "ads": {"rewarded": {"show": ["ok", "skip", "late_reward:3"]}},
        "share": "cancelled",
        "store": {"tampered": true, "delay": 1.5}
    })",
                                   &s, &why))
        << why;
    EXPECT_TRUE(s.Loaded());
    EXPECT_EQ(s.Next("ads.rewarded.show", "x"), "ok");
    // Peek leaves the queue alone, so the Next below still gets the same "skip".
    EXPECT_EQ(s.Peek("ads.rewarded.show", "x"), "skip");
    EXPECT_EQ(s.Next("ads.rewarded.show", "x"), "skip");
    EXPECT_EQ(s.Next("ads.rewarded.show", "x"), "late_reward:3");
    EXPECT_EQ(s.Next("ads.rewarded.show", "x"), "late_reward:3");
    EXPECT_EQ(s.Next("share", "shared"), "cancelled");
    EXPECT_EQ(s.Next("share", "shared"), "cancelled");
    // Values that are not strings in the JSON are handed out as text: true as "true" and 1.5 as
    // "1.5".
    EXPECT_EQ(s.Next("store.tampered", "false"), "true");
    EXPECT_EQ(s.Next("store.delay", "0"), "1.5");
    // Names the file does not hold answer with the stand-in's default; a subtree is not a leaf.
    EXPECT_FALSE(s.Has("ads.rewarded"));
    EXPECT_EQ(s.Next("ads.banner.load", "no_fill"), "no_fill");
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"ads.rewarded.show", "share", "store.delay",
                                                   "store.tampered"}));
}

TEST(SimScenario, MalformedScenariosAreRefusedAndLeaveTheOldOne) {
    const char* bad[] = {
        "not json", "[1, 2]", R"({"share": []})", R"({"share": [["nested"]]})", R"({"share": null})",
        R"({"ads": {"rewarded": {"show": [{"kind": "ok"}]}}})",
    };
    for (const char* text : bad) {
        SimScenario s;
        // A good scenario is parsed first, so that the failed parse has something it could wrongly
        // overwrite.
        ASSERT_TRUE(SimScenario::Parse(R"({"share": "shared"})", &s, nullptr));
        std::string why;
        EXPECT_FALSE(SimScenario::Parse(text, &s, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(s.Next("share", "x"), "shared") << text;
    }
    SimScenario none;
    std::string why;
    EXPECT_FALSE(SimScenario::Load("/nonexistent/scenario.json", &none, &why));
    EXPECT_FALSE(none.Loaded());
    EXPECT_NE(why.find("/nonexistent/scenario.json"), std::string::npos);
}

}  // namespace
}  // namespace wobble
