// A plain readout of the wallet and the production clock, drawn with the engine.
#include <cstdio>

#include "app/Boot.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "platform/DeviceClock.h"
#include "platform/Services.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/GameSceneManager.h"

namespace wobble {

namespace {

// Writes ten lines of game figures into labels it is given. It looks up no nodes itself:
// BuildReadout creates the labels and fills the list.
class Readout : public Component {
public:
    bool WantsUpdate() const override { return true; }
    void OnEnable() override {
        // The readout stands in for the game screen, so production pays while it shows.
        GameSceneManager::GetInstance().SetSceneName("game");
    }
    // Reads every figure afresh on each frame and keeps no copy, so a change in the wallet or the
    // upgrades shows on the next update.
    void Update(float) override {
        GoldManager& wallet = GoldManager::GetInstance();
        // The offset of 0 keeps the time in UTC, as the label below says.
        const LocalTime t = CivilFromUtcMs(static_cast<std::int64_t>(TimeSync::GetTime()), 0);
        char date[32], time[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d UTC", t.hour, t.minute, t.second);
        // The order here is the order on screen: entry i goes to the label of row i. A new entry
        // also needs a higher row count in BuildReadout, or it is not shown.
        const std::string lines[] = {
            "Gold  " + StringUtil::NumToLongString(wallet.Gold()) + "  (" +
                StringUtil::ParseMoney(wallet.Gold()) + ")",
            "Gems  " + std::to_string(wallet.Gem()) + "    Keys  " + std::to_string(wallet.Key()),
            "Level  " + std::to_string(UpgradeManager::GetProgress()),
            "Production  " +
                StringUtil::ParseMoney(UpgradeManager::GetTotalValue(UpgradeManager::kFamilySec)) + " / s",
            "Per tap  " + StringUtil::ParseMoney(UpgradeManager::GetTotalValue(UpgradeManager::kFamilyBall)),
            "Per can  " +
                StringUtil::ParseMoney(UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality)),
            "Game date  " + std::string(date),
            "Game time  " + std::string(time),
            TimeSync::IsEnable() ? "Synchronised with the server" : "Waiting for the server time",
            "Frame  " + std::to_string(Services::Loop().FrameCount()),
        };
        // Stops at the shorter of the two lists, so a different number of labels never reads past
        // either end.
        for (std::size_t i = 0; i < labels.size() && i < std::size(lines); ++i) labels[i]->text = lines[i];
    }
    // Not owned: the Text components belong to child nodes of the same root, so the pointers hold
    // only while those children stay.
    std::vector<Text*> labels;
};

// Builds a new tree on each call and hands it to the caller, which lets one function serve as the
// factory for two scene names.
std::unique_ptr<Node> BuildReadout() {
    auto root = std::make_unique<Node>("readout");
    root->size = {World::kCanvasWidth, World::kCanvasHeight};
    auto* bg = root->AddComponent<Image>();
    bg->color = Color::FromHex("#FFF6E0");
    bg->use_shape = true;
    auto* readout = root->AddComponent<Readout>();
    Node* title = root->CreateChild("tf_title");
    title->position = {0, 460};
    title->size = {560, 80};
    auto* tt = title->AddComponent<Text>();
    tt->text = "Wobble Roo";
    tt->style.size = 52;
    tt->style.color = Color::FromHex("#5A3E2B");
    for (int i = 0; i < 10; ++i) {
        Node* line = root->CreateChild("tf_line" + std::to_string(i));
        // Rows step down by 64 from y 340 to -236 for row 9; with a height of 56 that leaves a gap
        // of 8 between them.
        line->position = {0, 340.0f - i * 64};
        line->size = {560, 56};
        auto* t = line->AddComponent<Text>();
        t->style.size = 32;
        t->style.align = TextAlign::Left;
        t->style.color = Color::FromHex("#5A3E2B");
        readout->labels.push_back(t);
    }
    return root;
}

}  // namespace

// Once the real game screen takes over "SceneGame", the same view can still be opened as
// "readout".
void RegisterReadoutScene() {
    World::Get().RegisterScene("readout", BuildReadout);
    // Until the game screen exists, the readout stands in for it.
    World::Get().RegisterScene("SceneGame", BuildReadout);
}

}  // namespace wobble
