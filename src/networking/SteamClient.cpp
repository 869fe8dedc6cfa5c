/*
 * Starts and stops the store backend and owns the three managers that work on it: publishing,
 * subscriptions and achievements. init creates them only after a successful start, so the other
 * methods test m_initialised or the manager pointer and otherwise do nothing or give an empty
 * answer. update runs the store's callbacks, and through them the managers' result handlers. The
 * two package events link the download side to the subscription manager and to PackageManager. At
 * static initialisation the player name source is also set to one that prefers the store's persona
 * name.
 */
#include "networking/SteamClient.h"

#include "core/EventManager.h"
#include "gameflow/PackageManager.h"
#include "networking/AchievementManager.h"
#include "networking/UgcPublisher.h"
#include "networking/UgcSubscriptionManager.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "platform/store/Store.h"

#include <cinttypes>
#include <cstdio>

namespace KRN {

namespace {

// The store's community site; the page paths below are the store's own.
constexpr const char* CommunitySite = "https://steamcommunity.com";

// Printing a null pointer with %s is undefined, so null becomes an empty text.
void logStoreWarning(const char* text) { KRN_LOG("Steam says: %s", text ? text : ""); }

} // namespace

// Both are defined here and not in the header because the unique_ptr members need the complete
// manager types to delete them, and the header only forward-declares those.
SteamClient::SteamClient() = default;
SteamClient::~SteamClient() = default;

void SteamClient::init()
{
    KRN_LOGN("initing steam... ");
    store::Backend& backend = store::backend();
    m_initialised = backend.start();
    KRN_LOG("done: %s", m_initialised ? "success" : "failed");
    if (!m_initialised)
        return;
    backend.setWarningHook(&logStoreWarning);
    m_publisher = std::make_unique<UgcPublisher>();
    m_subscriptions = std::make_unique<UgcSubscriptionManager>();
    // This connection is what lets a settled download remove its handler: DownloadHandler::settle
    // emits the event and onSynced erases the entry. The signal gets a raw pointer, so it has to
    // be disconnected before m_subscriptions is reset.
    packageDownloadedEvent.connectMethod<UgcSubscriptionManager, &UgcSubscriptionManager::onSynced>(
        m_subscriptions.get());
    packageUpdatedEvent.connectMethod<SteamClient, &SteamClient::onPackageUpdated>(this);
    m_achievements = std::make_unique<AchievementManager>();
}

void SteamClient::update() { store::runCallbacks(); }

void SteamClient::shutdown()
{
    if (!m_initialised)
        return;
    store::backend().stop();
    // Disconnected before the managers go, so that no later emit can reach a deleted subscription
    // manager. This drops every connection to the two events, including those made by other code.
    packageDownloadedEvent.disconnectAll();
    packageUpdatedEvent.disconnectAll();
    m_publisher.reset();
    m_subscriptions.reset();
    m_achievements.reset();
    m_initialised = false;
}

std::string SteamClient::userName() const { return m_initialised ? store::backend().personaName() : std::string(); }

uint64_t SteamClient::userId() const { return m_initialised ? store::backend().userId() : 0; }

uint32_t SteamClient::appId() const { return m_initialised ? store::backend().appId() : 0; }

void SteamClient::setAchieved(FixedSymbol name)
{
    if (m_achievements)
        m_achievements->setAchieved(name);
}

bool SteamClient::achieved(FixedSymbol name) { return m_achievements && m_achievements->getAchieved(name); }

void SteamClient::clearAchievement(FixedSymbol name)
{
    if (!m_initialised)
        return;
    store::Backend& backend = store::backend();
    backend.clearAchievement(name.c_str());
    backend.storeStats();
}

void SteamClient::resetAllStats()
{
    if (m_initialised)
        store::backend().resetAllStats(true);
}

// The header gives setStat no general body, only the int and float specialisations, which map to
// StatValue types 10 and 12.
template <>
void SteamClient::setStat<int>(FixedSymbol name, int value)
{
    if (m_achievements)
        m_achievements->setStat(name, AchievementManager::StatValue::ofInt(value));
}

template <>
void SteamClient::setStat<float>(FixedSymbol name, float value)
{
    if (m_achievements)
        m_achievements->setStat(name, AchievementManager::StatValue::ofFloat(value));
}

bool SteamClient::publishPackage(Package* package)
{
    if (!m_initialised || !m_publisher)
        return false;
    EventManager* events = the<EventManager>();
    // Emitted before any work is done, so listeners hear of a start even when publishPackage then
    // returns false.
    if (Event* started = events->getEvent(Symbolize("SteamPublishingStarted")))
        started->emit(nullptr);
    return m_publisher->publishPackage(package);
}

bool SteamClient::syncSubscribedPackages()
{
    if (!m_initialised || !m_subscriptions)
        return false;
    // The true below means only that the lists were asked for; the items arrive later, inside
    // update.
    m_subscriptions->checkSubscriptions();
    return true;
}

void SteamClient::openWorkshopBrowser()
{
    if (!m_initialised)
        return;
    store::Backend& backend = store::backend();
    char url[512];
    std::snprintf(url, sizeof url, "%s/workshop/browse/?appid=%i", CommunitySite, int(backend.appId()));
    backend.openOverlayWebPage(url);
}

void SteamClient::openItemPage(uint64_t publishedFileId)
{
    if (!m_initialised)
        return;
    char url[512];
    // The cast makes the argument match %llu on platforms where uint64_t is unsigned long. A
    // 64-bit id has at most 20 digits, so the text stays far below 512 bytes.
    std::snprintf(url, sizeof url, "%s/sharedfiles/filedetails/?id=%llu", CommunitySite,
                  static_cast<unsigned long long>(publishedFileId));
    store::backend().openOverlayWebPage(url);
}

void SteamClient::onPackageUpdated(FixedSymbol name) { the<PackageManager>()->onUserPackageUpdated(name); }

namespace {

// The store's name for the player while its client answers.
Symbol storeUsername()
{
    SteamClient* steam = Singleton<SteamClient>::instance();
    if (steam->initialised())
        return Symbolize(steam->userName().c_str());
    return System::systemUsername();
}

// The constant exists only to run the call during static initialisation; the comma expression
// gives it the value true.
const bool g_storeUsernameInstalled = (System::setUsernameSource(&storeUsername), true);

} // namespace

} // namespace KRN
