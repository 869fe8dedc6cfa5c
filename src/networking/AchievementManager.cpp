/*
 * Passes achievement unlocks and statistics to the store backend and holds them in two queues
 * until the player's statistics have arrived. Once m_statsReceived is set, setAchieved and setStat
 * go straight to the store; before that, or when the store refuses the call, the entry is queued.
 * onStatsReceived empties both queues through the same two methods, so a refused entry lands in
 * its queue again. m_cache keeps the answers getAchieved has had from the store and the unlocks
 * the store has confirmed.
 */
#include "networking/AchievementManager.h"

#include "platform/os/Logger.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace KRN {

namespace {

bool isOurs(uint64_t gameId) { return gameId == store::backend().appId(); }

// The queue keeps the largest value per statistic.
bool greater(const AchievementManager::StatValue& candidate, const AchievementManager::StatValue& pending)
{
    // The type of the pending value decides how the two are compared. With 5 pending as type 10, a
    // float candidate of 5.9 is cut to 5 and loses, while 6.2 becomes 6 and wins.
    if (pending.type == 10) {
        const int32_t value = candidate.type == 10 ? candidate.i : int32_t(candidate.f);
        return value > pending.i;
    }
    const float value = candidate.type == 12 ? candidate.f : float(candidate.i);
    return value > pending.f;
}

} // namespace

AchievementManager::AchievementManager()
{
    // Registered before the request goes out, so that its answer finds a listener.
    store::registerListener(this);
    store::Backend& backend = store::backend();
    if (backend.loggedOn())
        backend.requestCurrentStats();
}

AchievementManager::~AchievementManager() { store::unregisterListener(this); }

void AchievementManager::setAchieved(FixedSymbol name)
{
    store::Backend& backend = store::backend();
    if (m_statsReceived && backend.setAchievement(name.c_str()))
        backend.storeStats();
    else
        m_pendingAchievements.insert(name);
}

bool AchievementManager::getAchieved(FixedSymbol name)
{
    if (auto it = m_cache.find(name); it != m_cache.end())
        return it->second.achieved;
    if (!m_statsReceived)
        return false;
    bool achieved = false;
    if (!store::backend().getAchievement(name.c_str(), &achieved))
        return false;
    // A false answer is cached too; onAchievementStored overwrites it when the store confirms the
    // unlock.
    m_cache[name].achieved = achieved;
    return achieved;
}

bool AchievementManager::sendStat(FixedSymbol name, StatValue value)
{
    store::Backend& backend = store::backend();
    const bool set = value.type == 10 ? backend.setStat(name.c_str(), value.i) : backend.setStat(name.c_str(), value.f);
    if (set)
        backend.storeStats();
    return set;
}

void AchievementManager::setStat(FixedSymbol name, StatValue value)
{
    // A value the store accepts is not compared with anything here; the largest value wins only
    // among queued ones.
    if (m_statsReceived && sendStat(name, value))
        return;
    auto it = m_pendingStats.find(name);
    if (it == m_pendingStats.end())
        m_pendingStats.emplace(name, value);
    else if (greater(value, it->second))
        it->second = value;
}

void AchievementManager::onStatsReceived(const store::StatsReceived& note)
{
    if (!isOurs(note.gameId))
        return;
    // A later failed answer sets this back to false, and new entries queue again.
    m_statsReceived = note.result == store::ResultOK;
    if (!m_statsReceived) {
        KRN_LOG("STEAM: RequestStats failed (%d)", int(note.result));
        return;
    }
    KRN_LOG("STEAM: Received stats and achievements.");
    // Taken out first: a call that fails queues its name again.
    const std::set<FixedSymbol> achievements = std::move(m_pendingAchievements);
    // A moved-from set has no guaranteed content, so it is emptied before setAchieved can insert
    // into it.
    m_pendingAchievements.clear();
    for (FixedSymbol name : achievements)
        setAchieved(name);
    std::vector<std::pair<FixedSymbol, StatValue>> stats(m_pendingStats.begin(), m_pendingStats.end());
    m_pendingStats.clear();
    std::sort(stats.begin(), stats.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    for (const auto& [name, value] : stats)
        setStat(name, value);
}

void AchievementManager::onStatsStored(const store::StatsStored& note)
{
    if (isOurs(note.gameId) && note.result != store::ResultOK)
        KRN_LOG("STEAM: StoreStats failed (%d)", int(note.result));
}

void AchievementManager::onAchievementStored(const store::AchievementStored& note)
{
    if (!isOurs(note.gameId))
        return;
    // Only a notice with 0 of 0 counts as an unlock; one with 3 of 10 is logged and leaves the
    // cache alone.
    if (note.currentProgress != 0 || note.maxProgress != 0) {
        KRN_LOG("STEAM: Achievement progress '%s' (%d/%d)", note.name.c_str(), int(note.currentProgress),
                int(note.maxProgress));
        return;
    }
    m_cache[FixedSymbolize(note.name.c_str())].achieved = true;
    KRN_LOG("STEAM: Achievement unlocked '%s'", note.name.c_str());
}

} // namespace KRN
