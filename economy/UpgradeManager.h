#pragma once
// Upgrade levels, prices, production values, level-20 steps, super upgrades, the sec rate and the escape.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "economy/UpgradeDefine.h"
#include "platform/Event.h"

namespace wobble {

// Key-to-count pairs in insertion order, saved as "ball1=3;sec1=2".
class LevelDict {
public:
    int Get(const std::string& key) const;
    bool Has(const std::string& key) const;
    void Set(const std::string& key, int value);
    void Erase(const std::string& key);
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<std::pair<std::string, int>>& Entries() const { return entries_; }

    // Reads "k=v;k=v": empty pieces, pieces without a key or "=", and bad numbers are skipped;
    // a later duplicate wins. Answers how many non-empty pieces were skipped.
    std::size_t ParseInto(const std::string& text);
    std::string Serialize() const;

private:
    std::vector<std::pair<std::string, int>> entries_;
};

class UpgradeManager {
public:
    static constexpr int kFamilyQuality = 0, kFamilyBall = 1, kFamilySec = 2;
    static constexpr int kQuality1 = 0, kBall1 = 1, kSec1 = 2, kKey = 3, kSecRate = 99;
    static constexpr int kSuperAgg = 100, kSuperFactory = 101, kSuperSale = 102, kSuperKey = 103,
                         kSuperBall = 104, kSuperSec = 105, kSuperPremium = 106;
    static constexpr int kLimitEscape = 20;
    // What a doubled escape costs; taken by Escape together with its keys.
    static constexpr int kDoubleEscapeGems = 500;
    static constexpr double kKeyPrice = 999;

    static int GetLevel(int type);
    static int GetLv20(int type);
    // The highest level a type can hold: the level whose next price its currency can no longer hold
    // (gold: a finite double; keys: an int), and just below INT_MAX for the fixed prices (key,
    // super_agg, super_key). Stored levels are read within 0 and this.
    static int GetMaxLevel(int type);
    static const std::string& TypeToString(int type) { return UpgradeDefine::TypeToString(type); }
    // Gold cost of the level after `level`.
    static double GetPay(int type, int level);
    // What one type produces at `level`, with its level-20 doublings.
    static double GetValue(int type, int level);
    // 0 gold per can, 1 gold per hit, 2 gold per second; doubled while the boost runs.
    static double GetTotalValue(int family);
    // Count of leading upgrades bought in progress order: the player level.
    static int GetProgress();
    // Whether the next upgrade in progress order is affordable.
    static bool UpgradeAble();
    // Buys one level with gold; type 99 adds the current per-second total to the sec rate for free.
    // The price and the level (and a first slot's key) are saved together or not at all.
    static bool Upgrade(int type);
    // Takes one free level-20 doubling when one is due.
    static bool Upgrade20(int type);

    static double GetSuperValue(int type, int level);
    static double GetSuperPay(int type, int level);
    // super_key is paid in gems, the others in keys.
    static bool SuperUpgradeAble(int type);
    static bool SuperUpgrade(int type);

    static double GetSecRate();
    // Refreshes the main screen's three production lines.
    static void UpdateSec();

    static int GetLimitEscape() { return kLimitEscape; }
    // True at progress 20 or more; otherwise shows the lock notice.
    static bool CheckEscape();
    // The prestige reset: keys for progress, then a fresh run from ball1 = sec1 = 1 and 1 gold; the
    // reward and the reset are saved together or not at all.
    static void Escape();
    static void ResetMemory();
    static void MemorySuperReset();

    // Writes both level stores together.
    static void Save();
    // Loads the levels once, bringing doctored values into range (logged): levels within 0 and their
    // maximum, level-20 steps within 0 and level / 20.
    static void EnsureLoad();
    static void LoadDict(const std::string& prefs_key, LevelDict& dest);
    static void SaveDict(const std::string& prefs_key, const LevelDict& src);
    static void LoadSecRate();
    static void SaveSecRate();
    // Forgets everything loaded, so the next use reads the store again.
    static void Unload();
    // After a batch that could not be saved: the wallet and the levels read back what the store holds.
    static void ReloadAfterFailedSave();

    static std::array<int, UpgradeDefine::kCount> GetArrayTutori() { return UpgradeDefine::AR_TYPE(); }
    template <typename Array>
    static int IndexOf(const Array& array, int type) {
        for (std::size_t i = 0; i < array.size(); ++i)
            if (array[i] == type) return static_cast<int>(i);
        return -1;
    }
    template <typename Array>
    static bool Contains(const Array& array, int type) {
        return IndexOf(array, type) >= 0;
    }
    // "ball1"/"sec1"/"quality1" lose their digit in analytics names; other keys stay.
    static std::string FlurryActionNameBugFix(const std::string& key);

    // Raised after any change of levels, level-20 steps or the sec rate.
    static Event<> OnChange;
    // Raised when a level is bought for a type that was at level 0.
    static Event<> OnNewSlot;

    // The check constant that guards the escape counter.
    static constexpr int kEscapeCheck = 0x5A17C0DE;
};

}  // namespace wobble
