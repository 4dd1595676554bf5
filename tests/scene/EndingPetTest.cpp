/*
 * Tests how the ending pet picks its next animation, first as a plain function and then on a live
 * clip player. The first test draws many times to check which labels can follow which, and how
 * evenly. The second lets labels run out one after another and checks that the chosen follower
 * starts from its first frame.
 */
#include "scene/EndingPet.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/World.h"
#include "scene/MovieClipObject.h"

namespace wobble {
namespace {

TEST(EndingPetTest, ChoiceTable) {
    struct Case {
        const char* finished;
        std::set<std::string> next;
    };
    const Case cases[] = {
        {"hand", {"jump", "hand"}},
        {"idle", {"jump", "hand"}},
        {"jump", {"jump", "idle"}},
        {"food", {""}},
        {"", {""}},
    };
    Random::Seed(20240601);
    for (const auto& c : cases) {
        std::map<std::string, int> seen;
        for (int i = 0; i < 400; ++i) ++seen[EndingPet::NextState(c.finished)];
        std::set<std::string> keys;
        for (const auto& [k, n] : seen) keys.insert(k);
        EXPECT_EQ(keys, c.next) << c.finished;
        // Equal chance: each of two choices lands well inside 400 / 2 ± 60.
        if (c.next.size() == 2) {
            // Over 400 even draws the standard deviation is 10, so 60 is six of them; the fixed
            // seed also makes the counts repeat.
            for (const auto& [k, n] : seen) EXPECT_NEAR(n, 200, 60) << c.finished << " -> " << k;
        }
    }
}

TEST(EndingPetTest, EachEndPlaysTheNextFromItsFirstFrame) {
    World::Get().Reset();
    Log::SetQuiet(true);
    Random::Seed(7);
    Node* n = World::Get().SceneRoot().CreateChild("pet");
    auto* player = n->AddComponent<ClipPlayer>();
    std::vector<std::string> errors;
    player->SetClip(Clips::Parse(R"({"fps": 10, "frames": 12, "labels": {"idle": {"frames": "1..4"},
        "hand": {"frames": "5..8"}, "jump": {"frames": "9..12"}, "food": {"frames": "12"}}})",
                                 "pet.json", &errors));
    n->AddComponent<EndingPet>();
    // The test adds only EndingPet, so the MovieClipObject must have come with it.
    ASSERT_NE(n->GetComponent<MovieClipObject>(), nullptr);

    player->Play("idle");
    std::string previous = "idle";
    for (int i = 0; i < 12; ++i) {
        World::Get().Update(0.41f);  // past the end of any 4-frame label, never into the next one's end
        const std::string now = player->CurrentLabel();
        // The same rule as in the choice table: after "jump" come "jump" or "idle", after the
        // other two "jump" or "hand".
        const std::set<std::string> allowed = previous == "jump" ? std::set<std::string>{"jump", "idle"}
                                                                 : std::set<std::string>{"jump", "hand"};
        EXPECT_TRUE(allowed.count(now)) << previous << " -> " << now;
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(player->CurrentFrame(), player->GetClip()->FindLabel(now)->start_frame);
        previous = now;
    }

    player->Play("food");  // not one of its own: it stops there
    // "food" is one frame, 0.1 s long, so this passes its end. Frame 12 also closes "jump", yet
    // the label must stay "food".
    World::Get().Update(0.2f);
    EXPECT_EQ(player->CurrentLabel(), "food");
    EXPECT_FALSE(player->IsPlaying());
    World::Get().Reset();
    Log::SetQuiet(false);
}

}  // namespace
}  // namespace wobble
