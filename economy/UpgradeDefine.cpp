/*
 * Builds the upgrade tables once, on the first call that needs them, and hands out references that
 * stay valid until the program ends. Type ids index keys and index_of, while positions in the
 * progress order index pay and value; index_of leads from an id to its position. The ids have
 * gaps, whose key is an empty string and whose position is -1.
 */
#include "economy/UpgradeDefine.h"

namespace wobble {

namespace {

struct Tables {
    std::array<int, UpgradeDefine::kCount> order{};
    std::array<int, 15> ball{}, sec{}, quality{};
    // Ids 103 and 105 have keys below but are not in this list.
    std::array<int, 5> supers{100, 101, 102, 104, 106};
    std::array<double, UpgradeDefine::kCount> pay{};
    std::array<double, UpgradeDefine::kCount> value{};
    std::array<std::string, 107> keys;  // indexed by type id
    std::array<int, 107> index_of{};

    Tables() {
        // Per tier: ball cost, ball value, sec cost, sec value, quality cost, quality value.
        static const double kTiers[15][6] = {
            {1, -1, 4, -1, 10, -1},
            {250, 10, 1500, 32, 20000, 200},
            {100000, 600, 500000, 2100, 3000000, 10000},
            {1.8e7, 2.6e5, 1.1e8, 1.2e6, 7e8, 6e6},
            {4.2e9, 3e7, 2.5e10, 9e7, 1.5e11, 4e8},
            {9e11, 2e9, 5.4e12, 8e9, 3.2e13, 4e10},
            {1.9e14, 1e12, 1.1e15, 4.5e12, 7e15, 2.2e13},
            {4e16, 8e13, 2.4e17, 3e14, 1.5e18, 1.5e15},
            {9e18, 6e15, 6e19, 3e16, 4e20, 2e17},
            {2.4e21, 4.8e18, 1.5e22, 1.4e19, 9e22, 6e19},
            {5.4e23, 2.5e20, 3.3e24, 1.2e21, 2e25, 2e22},
            {1.2e26, 4e22, 7.2e26, 1e23, 4.4e27, 4e23},
            {1.3e28, 2e24, 7.8e28, 3.7e24, 4.7e29, 1.5e25},
            {2.9e30, 6e25, 3.5e31, 2.4e26, 4.2e32, 9.6e26},
            {5.1e33, 3.9e27, 6.2e34, 1.6e28, 1.9e36, 6.5e28},
        };
        // Must come before the loop: an id left at 0 would pass for position 0, which is ball1.
        index_of.fill(-1);
        for (int tier = 1; tier <= 15; ++tier) {
            // Tier 1 has the ids 1, 2 and 0, which leaves 3 free for "key"; from tier 2 on the ids
            // run 4, 5, 6 and so on up to 45.
            const int ball_id = tier == 1 ? 1 : 3 * tier - 2;
            const int sec_id = tier == 1 ? 2 : 3 * tier - 1;
            const int quality_id = tier == 1 ? 0 : 3 * tier;
            const int ids[3] = {ball_id, sec_id, quality_id};
            const char* names[3] = {"ball", "sec", "quality"};
            for (int f = 0; f < 3; ++f) {
                // For tier 2, ball lands at position 3 with id 4, pay 250 and value 10; quality
                // lands at position 5 with id 6, pay 20000 and value 200.
                const int pos = (tier - 1) * 3 + f;
                order[pos] = ids[f];
                pay[pos] = kTiers[tier - 1][f * 2];
                value[pos] = kTiers[tier - 1][f * 2 + 1];
                keys[ids[f]] = names[f] + std::to_string(tier);
                index_of[ids[f]] = pos;
            }
            ball[tier - 1] = ball_id;
            sec[tier - 1] = sec_id;
            quality[tier - 1] = quality_id;
        }
        keys[3] = "key";
        keys[99] = "sec_rate";
        keys[100] = "super_agg";
        keys[101] = "super_factory";
        keys[102] = "super_sale";
        keys[103] = "super_key";
        keys[104] = "super_ball";
        keys[105] = "super_sec";
        keys[106] = "super_premium";
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

// TypeToString returns a reference, so its answer for an id out of range must be an object that
// outlives the call.
const std::string kEmpty;

}  // namespace

const std::array<int, UpgradeDefine::kCount>& UpgradeDefine::AR_TYPE() {
    return T().order;
}
const std::array<int, 15>& UpgradeDefine::AR_TYPE_BALL() {
    return T().ball;
}
const std::array<int, 15>& UpgradeDefine::AR_TYPE_SEC() {
    return T().sec;
}
const std::array<int, 15>& UpgradeDefine::AR_TYPE_QUALITY() {
    return T().quality;
}
const std::array<int, 5>& UpgradeDefine::AR_TYPE_SUPER() {
    return T().supers;
}
const std::array<double, UpgradeDefine::kCount>& UpgradeDefine::CONFIG_PAY() {
    return T().pay;
}
const std::array<double, UpgradeDefine::kCount>& UpgradeDefine::CONFIG_VALUE() {
    return T().value;
}

const std::string& UpgradeDefine::TypeToString(int type) {
    if (type < 0 || type >= static_cast<int>(T().keys.size())) return kEmpty;
    return T().keys[type];
}

int UpgradeDefine::TypeOfKey(const std::string& key) {
    // The gaps in keys are empty strings, so an empty key would otherwise match the first gap, id
    // 46.
    if (key.empty()) return -1;
    const auto& keys = T().keys;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<int>(i);
    return -1;
}

int UpgradeDefine::ProgressIndex(int type) {
    if (type < 0 || type >= static_cast<int>(T().index_of.size())) return -1;
    return T().index_of[type];
}

}  // namespace wobble
