/*
 * Turns one event on the node into a ring of coin orbs. The subscription follows the event name
 * and is made once the scene is loaded. When the event comes, the sender's root decides between
 * the fixed revival ring and the session's coins, the number is cut to what the pools can hold,
 * and orbs are spawned and given speed one by one. The result goes either to the director beside
 * it or off the coin counter.
 */
#include "Tarnvale/gameplay/orbs/CoinOrbDispenser.h"

#include "Tarnvale/GameUtils.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/gameplay/RevivalDirector.h"
#include "componentsystem/Component.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace KorrinGames {

namespace {

constexpr uint32_t kRevivalOrbs = 80;
constexpr double kDispenserTwoPi = 6.283185307179586;

} // namespace

KRN_REGISTER_COMPONENT(CoinOrbDispenser)

void CoinOrbDispenser::declareProperties(KRN::ComponentProperties<CoinOrbDispenser>& p)
{
    p.accessor("event", &CoinOrbDispenser::event, &CoinOrbDispenser::setEvent, &Def::event);
    p.field("spawnSpeed", &CoinOrbDispenser::m_spawnSpeed, &Def::spawnSpeed, "step=5 min=0 max=10000");
}

void CoinOrbDispenser::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_event = KRN::Symbol();
        m_bound = KRN::EventHandle();
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // A name set before this stage was only stored; passing it in again makes the connection.
        setEvent(m_event);
    }
}

void CoinOrbDispenser::setEvent(KRN::Symbol name)
{
    KRN::EventManager* events = Singleton<KRN::EventManager>::instance();
    // Dropped before the name changes, so the old event no longer triggers a spill even if the new
    // one cannot be bound yet.
    events->unbind(this, &m_bound);
    m_event = name;
    if (initStage() >= KRN::InitStage::SceneLoaded)
        events->rebind<CoinOrbDispenser, &CoinOrbDispenser::onEvent>(this, owner(), &m_bound, m_event);
}

void CoinOrbDispenser::onEvent(void* sender)
{
    // The payload must be a KRN::Component pointer, as the cast checks nothing. Without a sender
    // or its node, the dispenser's own root is asked for lives.
    const auto* component = static_cast<const KRN::Component*>(sender);
    const KRN::Node* from = component && component->owner() ? component->owner() : owner();
    const bool lives = GameUtils::hasLives(from ? from->root() : nullptr);
    auto& progress = SingleplayerSession::progressData;
    const uint32_t n = lives ? kRevivalOrbs : progress.coins;
    if (n == 0)
        return;
    RevivalDirector* director = owner()->getComponent<RevivalDirector>();
    if (lives && !director) {
        KRN::Notices::notify(KRN::WarnLevel::Warning,
                             "has no RevivalDirector beside it: a death with lives left spills nothing", this);
        return;
    }
    // Coins read from a save may run to billions, and a full component pool
    // stops the game: spill what the pools have room for, the rest stays.
    uint32_t count = n;
    if (const KRN::NodeTemplate* orbTemplate = the<KRN::TemplateManager>()->getNodeTemplate(templateName().c_str()))
        count = std::min(n, orbTemplate->instancesThatFit());
    if (count < n) {
        const std::string text = "the pools have room for " + std::to_string(count) + " of " + std::to_string(n) +
                                 " coin orbs: the rest is not spilled";
        KRN::Notices::notify(KRN::WarnLevel::Warning, text.c_str(), this);
    }
    // The step uses the trimmed count, so a smaller spill still closes the circle: 80 orbs give
    // 4.5 degrees, 20 give 18. The lower bound of 1 avoids dividing by zero when the pools have no
    // room.
    const double step = kDispenserTwoPi / double(std::max<uint32_t>(count, 1));
    std::vector<KRN::Node*> spilled;
    uint32_t spilledCount = 0;
    for (uint32_t k = 1; k <= count; ++k) {
        std::vector<KRN::PoolHandle> list;
        spawn(1, &list);
        KRN::Node* orb = list.empty() ? nullptr : KRN::NodeManager::getNode(list.back());
        KRN::Box2dBody* body = orb ? orb->getComponent<KRN::Box2dBody>() : nullptr;
        if (!body) {
            // No template, a full node pool, a broken template: the rest stays.
            KRN::Notices::notify(KRN::WarnLevel::Warning, "could not spawn a coin orb: the spill ends early", this);
            break;
        }
        const double angle = step * double(k);
        const KRN::V2f direction(float(std::cos(angle)), float(std::sin(angle)));
        // A draw of 0 gives 0.7, one of 0.5 gives 1.0 and the highest 1.3.
        const float factor = lives ? 1.0f : float(0.7 + (1.3 - 0.7) * (double(std::rand()) / 2147483647.0));
        body->setVelocity(direction * m_spawnSpeed * factor);
        ++spilledCount;
        if (lives)
            spilled.push_back(orb);
    }
    // Only orbs that really came out are paid for: 50 coins with 30 spilled leave 20. With lives,
    // the director gets the list even when the spill ended early.
    if (lives)
        director->start(spilled);
    else
        progress.coins -= spilledCount;
}

} // namespace KorrinGames
