/*
 * Drives the waiting distance of a flying creature from two sources of fear: the beacon, polled in
 * update, and burning torches, reported by onCollision. Both go through flee, which raises the
 * distance and schedules unflee to set it back to 0. The pending calm-down task is the only record
 * of being afraid.
 */
#include "Tarnvale/fire/Fireshy.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/fire/Torch.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dContact.h"
#include "components/box2d/Box2dUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"

#include <limits>

namespace KorrinGames {

namespace {
constexpr float fireshyEpsilon = std::numeric_limits<float>::epsilon();
}

void Fireshy::declareProperties(KRN::ComponentProperties<Fireshy>& p)
{
    p.field("fireDistance", &Fireshy::m_fireDistance, &Def::fireDistance, "min=0");
    p.field("fearFleeTime", &Fireshy::m_fearFleeTime, &Def::fearFleeTime, "min=0");
    p.field("fireFleeTime", &Fireshy::m_fireFleeTime, &Def::fireFleeTime, "min=0");
}

void Fireshy::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_calmDown = KRN::PoolHandle();
        m_beacon = KRN::ComponentRef<Torch>();
    } else if (stage == KRN::InitStage::SceneLoaded) {
        KRN::Node* node = KRN::NodeManager::getNode("beacon");
        // Without a "beacon" node or a Torch on it the reference stays empty, and update does
        // nothing.
        m_beacon = node ? node->getComponent<Torch>() : nullptr;
        listenOnOwnNode<Fireshy, &Fireshy::onCollision>(this, "onCollision");
    }
}

void Fireshy::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_calmDown, true);
    m_calmDown = KRN::PoolHandle();
    Super::deInit();
}

bool Fireshy::afraid() const
{
    return Singleton<KRN::TaskManager>::exists() && the<KRN::TaskManager>()->isPending(m_calmDown);
}

void Fireshy::update(KRN::UpdateStage::Enum)
{
    Torch* beacon = m_beacon.get();
    // Testing afraid() here keeps the beacon from replacing a 3 s fear after a touch with its own
    // 0.1 s one. The next stretch starts only after the current task has run.
    if (!beacon || m_fearFleeTime < fireshyEpsilon || afraid())
        return;
    if (beacon->isBurning())
        flee(m_fearFleeTime);
}

void Fireshy::onCollision(void* payload)
{
    const auto* contact = static_cast<const KRN::Box2dContact*>(payload);
    // The time is tested before the contact is used, so a creature with touches switched off does
    // no lookup.
    if (m_fireFleeTime < fireshyEpsilon || !contact || !contact->contact)
        return;
    KRN::Node* node = owner();
    KRN::Box2dBody* own = node ? node->getComponent<KRN::Box2dBody>() : nullptr;
    if (!own)
        return;
    KRN::Box2dBody* other = KRN::Box2dUtils::otherBody(own, contact->contact);
    KRN::Node* otherNode = other ? other->owner() : nullptr;
    const Torch* torch = otherNode ? otherNode->getComponent<Torch>() : nullptr;
    if (torch && torch->isBurning())
        flee(m_fireFleeTime);
}

void Fireshy::flee(float duration)
{
    if (duration >= fireshyEpsilon) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        // The old task must go first, or its unflee would end the new fear early. Touches at 0 s
        // and 2 s with a duration of 3 calm down at 5 s, not at 3 s. Unlike Burnable, which reuses
        // its task, a fresh one is made each time.
        tasks->cancel(m_calmDown, true);
        m_calmDown = KRN::createTask<&Fireshy::unflee>(this);
        tasks->addTask(duration, m_calmDown, true, false);
    }
    setWaitingDistance(m_fireDistance);
}

void Fireshy::unflee() { setWaitingDistance(0.0f); }

void Fireshy::setWaitingDistance(float distance)
{
    // Written by property name, so this code needs no knowledge of the FlyToPosition class.
    if (KRN::Node* node = owner())
        node->setPropertyValue("FlyToPosition", "waitingDistance", &distance);
}

KRN_REGISTER_COMPONENT(Fireshy)

} // namespace KorrinGames
