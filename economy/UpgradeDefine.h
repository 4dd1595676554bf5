#pragma once
// The fixed upgrade tables: type ids, their saved keys, the progress order and base costs and values.
#include <array>
#include <string>

namespace wobble {

struct UpgradeDefine {
    static constexpr int kCount = 45;  // progress types in AR_TYPE

    // Progress order: position i holds tier i/3+1 of ball (i%3==0), sec (1) or quality (2).
    static const std::array<int, kCount>& AR_TYPE();
    static const std::array<int, 15>& AR_TYPE_BALL();
    static const std::array<int, 15>& AR_TYPE_SEC();
    static const std::array<int, 15>& AR_TYPE_QUALITY();
    // The key shop's list, in its order.
    static const std::array<int, 5>& AR_TYPE_SUPER();
    // Base cost and base value by position in AR_TYPE (value -1 for the tier-1 types).
    static const std::array<double, kCount>& CONFIG_PAY();
    static const std::array<double, kCount>& CONFIG_VALUE();

    // The saved key of a type id; empty for an id that is not an upgrade.
    static const std::string& TypeToString(int type);
    // The type id of a saved key, or -1.
    static int TypeOfKey(const std::string& key);
    // Position of a type in AR_TYPE, or -1.
    static int ProgressIndex(int type);
};

}  // namespace wobble
