/*
 * Flags nodes that cross the edge of an area as above the clouds or not, and announces the
 * crossing. At SceneLoaded init connects one of two handlers to the owner's event, and both
 * handlers go through mark.
 */
#include "Tarnvale/environment/SkydiveTrigger.h"

#include "core/EventManager.h"
#include "core/Node.h"

namespace KorrinGames {

void SkydiveTrigger::declareProperties(KRN::ComponentProperties<SkydiveTrigger>& p)
{
    p.field("isEnterArea", &SkydiveTrigger::m_isEnterArea, &Def::isEnterArea);
}

void SkydiveTrigger::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != KRN::InitStage::SceneLoaded)
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    // The event name and the handler connected below must be chosen by the same flag, or entering
    // nodes would be treated as leaving.
    KRN::Event* event = events->getEvent(owner(), m_isEnterArea ? "onEnter" : "onExit");
    if (m_isEnterArea)
        event->connectMethod<SkydiveTrigger, &SkydiveTrigger::onEnter>(this);
    else
        event->connectMethod<SkydiveTrigger, &SkydiveTrigger::onLeave>(this);
    events->addSubscriber(this, event);
}

void SkydiveTrigger::mark(void* payload, bool above, bool announce, const char* announcement)
{
    auto* node = static_cast<KRN::Node*>(payload);
    if (!node)
        return;
    // The fold movement belongs to the bird; without one the flag has no home.
    node->setPropertyValue("BirdFoldMovement", "isAboveClouds", &above);
    // Sent after the flag is set, so handlers on the root already find the new value.
    if (announce)
        the<KRN::EventManager>()->emitNodeEvent(node->root(), announcement, this);
}

void SkydiveTrigger::onEnter(void* node) { mark(node, true, m_isEnterArea, "enterSkyDrop"); }

void SkydiveTrigger::onLeave(void* node) { mark(node, false, !m_isEnterArea, "exitSkyDrop"); }

KRN_REGISTER_COMPONENT(SkydiveTrigger)

} // namespace KorrinGames
