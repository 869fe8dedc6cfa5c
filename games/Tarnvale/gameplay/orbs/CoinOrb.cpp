/*
 * Books a collected coin orb into the session and decides how a freshly spawned one starts out. A
 * spawn under a player's root is emitted without speed here, while other spawners are left to the
 * base class. Collection changes the coin and life counters first, then sends the events, and
 * hands over to the base last, so listeners already read the new totals.
 */
#include "Tarnvale/gameplay/orbs/CoinOrb.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameUtils.h"
#include "Tarnvale/SingleplayerSession.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <cstdint>

namespace KorrinGames {

namespace {

constexpr uint32_t kCoinsPerLife = 80;

void sendCoinEvent(const char* name, void* payload)
{
    if (KRN::Event* e = the<KRN::EventManager>()->getEvent(KRN::Symbolize(name)))
        e->emit(payload);
}

} // namespace

KRN_REGISTER_COMPONENT(CoinOrb)

void CoinOrb::declareProperties(KRN::ComponentProperties<CoinOrb>& p)
{
    p.field("amount", &CoinOrb::m_amount, &Def::amount);
    p.field("reviving", &CoinOrb::m_reviving, &Def::reviving);
}

void CoinOrb::onSpawned(void* spawnerNode)
{
    const auto* spawner = static_cast<const KRN::Node*>(spawnerNode);
    const KRN::Node* root = spawner ? spawner->root() : nullptr;
    if (!root || !root->hasAnyTags(GameTags::player)) {
        Dispensible::onSpawned(spawnerNode);
        return;
    }
    // Out of the bird: its dispenser gives the speed right after.
    emit(KRN::V2f(0.0f, 0.0f), !GameUtils::hasLives(root));
}

void CoinOrb::onCollected(KRN::Node* collector)
{
    auto& progress = SingleplayerSession::progressData;
    // Saturates: a wrapped counter would lose every coin.
    progress.coins = progress.coins > UINT32_MAX - m_amount ? UINT32_MAX : progress.coins + m_amount;
    // One subtraction and no loop: 79 coins plus an orb worth 200 make 279, which leaves 199 and
    // one life. The next orb collected takes off another 80.
    if (progress.coins >= kCoinsPerLife) {
        progress.coins -= kCoinsPerLife;
        ++progress.lives;
        sendCoinEvent("oneLifeUp", this);
    }
    sendCoinEvent("coinCollected", this);
    if (collector)
        the<KRN::EventManager>()->emitNodeEvent(collector, "coinCollected", owner());
    Dispensible::onCollected(collector);
}

} // namespace KorrinGames
