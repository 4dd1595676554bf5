/*
 * Exercises the node tree below the World's scene root: when components hear that they are
 * enabled, disabled or destroyed, when destroyed nodes are freed, and how sibling order and nested
 * transforms work. A probe component writes its notices into the fixture's log, so the tests
 * compare their order as well as their content. The World is shared by the whole process and is
 * therefore reset around each test.
 */
#include "platform/scene/Node.h"

#include <gtest/gtest.h>

#include "platform/scene/World.h"

namespace wobble {
namespace {

// Records its enable/disable notices into a shared log.
struct Probe : Component {
    // The log is not owned and must outlive the probe. The fixture sees to that by resetting the
    // World in TearDown, before its log member is destroyed.
    Probe(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void OnEnable() override { log_->push_back("+" + tag_); }
    void OnDisable() override { log_->push_back("-" + tag_); }
    void OnDestroy() override { log_->push_back("x" + tag_); }
    std::vector<std::string>* log_;
    std::string tag_;
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { World::Get().Reset(); }
    void TearDown() override { World::Get().Reset(); }
    Node& Root() { return World::Get().SceneRoot(); }
    std::vector<std::string> log;
};

TEST_F(NodeTest, EnableAndDisableFollowTheHierarchy) {
    auto panel = std::make_unique<Node>("panel");
    panel->AddComponent<Probe>(&log, "panel");
    Node* button = panel->CreateChild("button");
    button->AddComponent<Probe>(&log, "button");
    EXPECT_TRUE(log.empty());  // not in the live tree yet

    Node* p = Root().AddChild(std::move(panel));
    // Joining the live tree notifies the whole subtree, the parent before its child.
    EXPECT_EQ(log, (std::vector<std::string>{"+panel", "+button"}));
    log.clear();
    button->SetActive(false);
    p->SetActive(false);
    p->SetActive(true);  // the button stays off: its own flag is off
    // The button is already off when the panel is hidden, so it gets no second notice.
    EXPECT_EQ(log, (std::vector<std::string>{"-button", "-panel", "+panel"}));
    log.clear();
    button->SetActive(true);
    button->GetComponent<Probe>()->SetEnabled(false);
    button->GetComponent<Probe>()->SetEnabled(true);
    EXPECT_EQ(log, (std::vector<std::string>{"+button", "-button", "+button"}));
    EXPECT_EQ(Root().Find("panel/button"), button);
    EXPECT_EQ(Root().Find("panel/nothing"), nullptr);
    // Path includes the root's own name, while Find starts below the root and does not take it.
    EXPECT_EQ(button->Path(), "Scene/panel/button");
}

TEST_F(NodeTest, MovingBetweenActiveAndInactiveParents) {
    Node* on = Root().CreateChild("on");
    Node* off = Root().CreateChild("off");
    off->SetActive(false);
    Node* item = on->CreateChild("item");
    item->AddComponent<Probe>(&log, "item");
    item->SetParent(off);
    item->SetParent(on, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"+item", "-item", "+item"}));
    EXPECT_EQ(on->Child(0), item);
}

TEST_F(NodeTest, DestroyIsDeferredAndHandlesGoStale) {
    Node* a = Root().CreateChild("a");
    a->AddComponent<Probe>(&log, "a");
    Node* child = a->CreateChild("child");
    // Handles are taken before Destroy, because the raw pointers dangle once EndFrame has freed
    // the nodes.
    NodeHandle ha = a->Handle(), hc = child->Handle();
    a->Destroy();
    EXPECT_FALSE(ha.Alive());  // gone for lookups at once
    EXPECT_EQ(Root().Find("a"), nullptr);
    EXPECT_EQ(Root().ChildCount(), 1u);  // but freed only at the end of the frame
    World::Get().EndFrame();
    EXPECT_EQ(Root().ChildCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "-a", "xa"}));
    EXPECT_FALSE(hc.Alive());
    // A new node in the same memory slot does not revive the old handle.
    Node* b = Root().CreateChild("b");
    EXPECT_FALSE(ha.Alive());
    EXPECT_TRUE(b->Handle().Alive());
}

TEST_F(NodeTest, SiblingOrderAndTransforms) {
    Node* a = Root().CreateChild("a");
    Node* b = Root().CreateChild("b");
    Node* c = Root().CreateChild("c");
    // From a, b, c this makes b, c, a; moving c to index 0 then makes c, b, a.
    a->SetAsLastSibling();
    EXPECT_EQ(Root().Child(0), b);
    EXPECT_EQ(Root().Child(2), a);
    c->SetSiblingIndex(0);
    EXPECT_EQ(Root().Child(0), c);

    b->position = {100, 50};
    b->scale = {2, 2};
    b->rotation = 90;
    Node* leaf = b->CreateChild("leaf");
    leaf->position = {10, 0};
    leaf->size = {20, 20};
    // The leaf's origin goes through its parent's scale, rotation and position in that order: (10,
    // 0) doubles to (20, 0), turns to (0, 20) and moves to (100, 70).
    const Vec2 w = leaf->LocalToWorld({0, 0});
    EXPECT_NEAR(w.x, 100, 1e-4);
    EXPECT_NEAR(w.y, 70, 1e-4);  // x turned to y by the parent's quarter turn, doubled
    EXPECT_TRUE(leaf->ContainsWorldPoint({100, 70}));
    // The parent's scale makes the 20-unit leaf 40 units across in the world, so it spans y from
    // 50 to 90 and 95 lies outside.
    EXPECT_FALSE(leaf->ContainsWorldPoint({100, 95}));
    // WorldToLocal has to undo the whole chain, which brings the point back to the leaf's origin
    // within rounding.
    const Vec2 back = leaf->WorldToLocal(w);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

}  // namespace
}  // namespace wobble
