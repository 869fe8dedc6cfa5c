#pragma once

#include "base/Signal.h"
#include "base/Singleton.h"
#include "base/Symbol.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KRN {

class AchievementManager;
class UgcPublisher;
class UgcSubscriptionManager;
struct Package;

// The optional store client, over the store layer (platform/store): the
// player's persona name and id, achievements and statistics, the overlay's
// workshop pages and the entry points of workshop publishing and
// synchronisation. It starts once; when the store does not start, every
// operation does nothing or answers false, empty or 0 and the game runs
// without it. There is no later start.
//
// Everything the store sends back (statistics, unlock notices, workshop
// results) arrives inside update(), once per frame.
class SteamClient {
public:
    SteamClient();
    ~SteamClient();

    void init();
    void update();
    void shutdown();

    bool initialised() const { return m_initialised; }
    // The persona name; empty without a store.
    std::string userName() const;
    // The store's id of the user; callers compare its low 32 bits (the
    // account id). 0 without a store.
    uint64_t userId() const;
    uint32_t appId() const;

    // Achievements and statistics; unlocks and values wait for the player's
    // statistics to arrive, then go to the store.
    void setAchieved(FixedSymbol name);
    bool achieved(FixedSymbol name);
    void clearAchievement(FixedSymbol name);
    void resetAllStats();
    template <class T>
    void setStat(FixedSymbol name, T value);

    // Publishes the package to the workshop (a new item, or an update of its
    // item); sends "SteamPublishingStarted" first. False without a store or
    // when nothing could be shared.
    bool publishPackage(Package* package);
    // Brings the subscribed and own published workshop items into the
    // per-user "packages/" folder; false without a store.
    bool syncSubscribedPackages();
    // The overlay's workshop browse page, and the page of one item.
    void openWorkshopBrowser();
    void openItemPage(uint64_t publishedFileId);

    // One workshop item is settled (by its id); a downloaded package's
    // content changed (by its name).
    Signal1<void, unsigned long long> packageDownloadedEvent;
    Signal1<void, FixedSymbol> packageUpdatedEvent;

    AchievementManager* achievementManager() const { return m_achievements.get(); }
    UgcPublisher* publisher() const { return m_publisher.get(); }
    UgcSubscriptionManager* subscriptions() const { return m_subscriptions.get(); }

private:
    void onPackageUpdated(FixedSymbol name);

    bool m_initialised = false;
    std::unique_ptr<AchievementManager> m_achievements;
    std::unique_ptr<UgcPublisher> m_publisher;
    std::unique_ptr<UgcSubscriptionManager> m_subscriptions;
};

template <>
void SteamClient::setStat<int>(FixedSymbol name, int value);
template <>
void SteamClient::setStat<float>(FixedSymbol name, float value);

} // namespace KRN
