#pragma once

#include "base/Symbol.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <map>
#include <set>

namespace KRN {

// Achievements and statistics at the store while it runs. Until the store
// has answered the request for the player's statistics, unlocks and values
// queue (one unlock per name, the largest value per statistic) and go out
// when the statistics arrive; a failed answer leaves them queued for good.
// Whatever is still queued at shut-down is lost.
class AchievementManager final : public store::Listener {
public:
    struct Achievement {
        bool achieved = false;
    };
    // A value with its type: 10 a 32-bit integer, 12 a 32-bit float.
    struct StatValue {
        int32_t type = 10;
        union {
            int32_t i;
            float f;
        };
        StatValue() : i(0) {}
        static StatValue ofInt(int32_t v)
        {
            StatValue s;
            s.type = 10;
            s.i = v;
            return s;
        }
        static StatValue ofFloat(float v)
        {
            StatValue s;
            s.type = 12;
            s.f = v;
            return s;
        }
    };

    // Listens to the store and asks for the player's statistics when logged on.
    AchievementManager();
    ~AchievementManager();
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    void setAchieved(FixedSymbol name);
    // What the store said (cached), else false until statistics arrived.
    bool getAchieved(FixedSymbol name);
    void setStat(FixedSymbol name, StatValue value);

    bool statsReceived() const { return m_statsReceived; }
    const std::set<FixedSymbol>& pendingAchievements() const { return m_pendingAchievements; }
    const std::map<FixedSymbol, StatValue>& pendingStats() const { return m_pendingStats; }

    void onStatsReceived(const store::StatsReceived& note) override;
    void onStatsStored(const store::StatsStored& note) override;
    void onAchievementStored(const store::AchievementStored& note) override;

private:
    bool sendStat(FixedSymbol name, StatValue value);

    bool m_statsReceived = false;
    std::map<FixedSymbol, Achievement> m_cache;
    std::set<FixedSymbol> m_pendingAchievements;
    std::map<FixedSymbol, StatValue> m_pendingStats;
};

} // namespace KRN
