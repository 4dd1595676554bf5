#include "missions/QuestDefine.h"

namespace wobble {

using D = DailyQuestType;
using W = WeeklyQuestType;

const std::array<DailyQuestDef, DailyQuestDefine::kCount> DailyQuestDefine::LIST = {{
    {D::Login, 1, 10},
    {D::Food, 3, 10},
    {D::Wash, 3, 10},
    {D::Shop, 1, 10},
    {D::Ad, 1, 10},
    {D::InApp, 1, 20},
    {D::Attend, 1, 10},
    {D::Fever, 1, 10},
    {D::BallScore, 60, 20},
    {D::CanNormal, 10, 10},
    {D::CanPremium, 10, 10},
}};

const std::array<WeeklyQuestDef, WeeklyQuestDefine::kCount> WeeklyQuestDefine::LIST = {{
    {W::Score, 500, 10},
    {W::CanNormal, 100, 10},
    {W::CanPremium, 100, 10},
    {W::Upgrade, 3, 10},
    {W::Ad, 5, 10},
    {W::Attend, 5, 10},
    {W::Login, 5, 10},
    {W::Food, 15, 10},
    {W::Wash, 15, 10},
    {W::Shop, 5, 10},
    {W::InApp, 2, 10},
    {W::Fever, 5, 10},
}};

QuestDest DailyQuestDefine::DestOf(DailyQuestType type) {
    switch (type) {
        case D::Food: return QuestDest::Food;
        case D::Wash: return QuestDest::Wash;
        case D::Shop:
        case D::Ad:
        case D::InApp: return QuestDest::Shop;
        case D::Attend: return QuestDest::Attend;
        case D::Fever: return QuestDest::Fever;
        case D::BallScore: return QuestDest::Ball;
        case D::CanNormal:
        case D::CanPremium: return QuestDest::Cycle;
        default: return QuestDest::None;
    }
}

QuestDest WeeklyQuestDefine::DestOf(WeeklyQuestType type) {
    switch (type) {
        case W::Score: return QuestDest::Ball;
        case W::CanNormal:
        case W::CanPremium: return QuestDest::Cycle;
        case W::Upgrade: return QuestDest::Upgrade;
        case W::Ad:
        case W::Shop:
        case W::InApp: return QuestDest::Shop;
        case W::Attend: return QuestDest::Attend;
        case W::Food: return QuestDest::Food;
        case W::Wash: return QuestDest::Wash;
        case W::Fever: return QuestDest::Fever;
        default: return QuestDest::None;
    }
}

int DailyQuestDefine::IndexOf(DailyQuestType type) {
    for (int i = 0; i < kCount; ++i)
        if (LIST[i].type == type) return i;
    return -1;
}

int WeeklyQuestDefine::IndexOf(WeeklyQuestType type) {
    for (int i = 0; i < kCount; ++i)
        if (LIST[i].type == type) return i;
    return -1;
}

bool WeeklyQuestDefine::TryFromDaily(DailyQuestType daily, WeeklyQuestType& weekly) {
    switch (daily) {
        case D::Login: weekly = W::Login; return true;
        case D::Food: weekly = W::Food; return true;
        case D::Wash: weekly = W::Wash; return true;
        case D::Shop: weekly = W::Shop; return true;
        case D::Ad: weekly = W::Ad; return true;
        case D::InApp: weekly = W::InApp; return true;
        case D::Attend: weekly = W::Attend; return true;
        case D::Fever: weekly = W::Fever; return true;
        case D::CanNormal: weekly = W::CanNormal; return true;
        case D::CanPremium: weekly = W::CanPremium; return true;
        default: return false;
    }
}

}  // namespace wobble
