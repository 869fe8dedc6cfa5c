/*
 * Turns trigger events on the ram's node into a target and a stun for whatever gets hit. init()
 * subscribes three handlers at SceneLoaded: two set and clear m_target, the third reads it
 * together with the pilot's direction and emits the stun event. Target and pilot are resolved from
 * their handles at each use, so either may disappear between events.
 */
#include "Tarnvale/creatures/mammal/Ram.h"

#include "components/ai/PilotGround.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyTypes.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace KorrinGames {

void Ram::declareProperties(KRN::ComponentProperties<Ram>& p)
{
    p.field("warningDuration", &Ram::m_warningDuration, &Def::warningDuration);
    p.field("rammingDuration", &Ram::m_rammingDuration, &Def::rammingDuration);
    p.ro<KRN::PropertyType::Name>("currentTarget", &Ram::currentTarget);
}

void Ram::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_target = KRN::PoolHandle();
        m_pilot = KRN::PoolHandle();
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    KRN::Node* node = owner();
    m_target = KRN::PoolHandle();
    const KRN::Component* pilot = node->getComponentByType(KRN::PilotGround::_info.type, false);
    m_pilot = pilot ? pilot->handle : KRN::PoolHandle();

    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* notice = events->getEvent(node, "noticeAreaTrigger_onEnter");
    notice->connectMethod<Ram, &Ram::onEnterNoticeBorder>(this);
    events->addSubscriber(this, notice);
    KRN::Event* leave = events->getEvent(node, "noticeAreaTrigger.onLeave");
    leave->connectMethod<Ram, &Ram::onLeaveNoticeBorder>(this);
    events->addSubscriber(this, leave);
    KRN::Event* hit = events->getEvent(node, "hitAreaTrigger_onEnter");
    hit->connectMethod<Ram, &Ram::onEnterRamBorder>(this);
    events->addSubscriber(this, hit);
}

KRN::Node* Ram::target() const { return KRN::Node::get(m_target); }

KRN::Symbol Ram::currentTarget() const
{
    const KRN::Node* node = target();
    return node ? node->name() : KRN::Symbol();
}

// The payload is the node that entered. A later arrival replaces the earlier target, and a null
// payload clears it.
void Ram::onEnterNoticeBorder(void* payload)
{
    const auto* node = static_cast<const KRN::Node*>(payload);
    m_target = node ? node->handle : KRN::PoolHandle();
}

void Ram::onLeaveNoticeBorder(void*) { m_target = KRN::PoolHandle(); }

// Scales the direction between the two points to PushLength: from (0, 0) to (3, 4) the length is
// 5, the unit vector (0.6, 0.8) and the push (1.8, 2.4). The negated comparison also catches a NaN
// length, which a plain "length <= 0" would let through to the division.
KRN::V2f Ram::push(KRN::V2f from, KRN::V2f at)
{
    const KRN::V2f v = at - from;
    const float length = glm::length(v);
    if (!(length > 0.0f))
        return KRN::V2f(0.0f, 0.0f);
    return v / length * PushLength;
}

// The node that gets stunned need not be the target; having a target only arms the ram.
void Ram::onEnterRamBorder(void* payload)
{
    auto* node = static_cast<KRN::Node*>(payload);
    if (!node || !target())
        return;
    const auto* pilot = KRN::resolveComponent<KRN::PilotGround>(m_pilot);
    if (!pilot || !pilot->enabled())
        return;
    const float sideways = pilot->direction().x;
    // Left and right both count, so the sign is not looked at. NaN needs its own test because it
    // compares unequal to zero.
    if (sideways == 0.0f || std::isnan(sideways))
        return;
    KRN::V2f stun = push(owner()->position(), node->position());
    // The push is passed by address and lives on this stack frame, so a handler must not keep the
    // pointer.
    the<KRN::EventManager>()->emitNodeEvent(node, "stunByEnvironment", &stun);
}

KRN_REGISTER_COMPONENT(Ram)

} // namespace KorrinGames
