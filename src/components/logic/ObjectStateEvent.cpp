/*
 * Turns moments of the component's life into events on its owner node: two straight from init, the
 * third relayed through unloadLevel, which stays bound to the global event from LevelStarted until
 * deInit.
 */
#include "components/logic/ObjectStateEvent.h"

#include "core/EventManager.h"

namespace KRN {

void ObjectStateEvent::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    EventManager* events = the<EventManager>();
    if (stage == InitStage::Created) {
        events->emitNodeEvent(owner(), "ownerLoaded", this);
    } else if (stage == InitStage::LevelStarted) {
        events->emitNodeEvent(owner(), "levelStarts", this);
        // Without a node: the global event itself.
        events->rebind<ObjectStateEvent, &ObjectStateEvent::unloadLevel>(this, nullptr, &m_unloadBound,
                                                                          Symbolize("unloadLevel"));
    }
}

void ObjectStateEvent::deInit()
{
    // The manager may be gone by now. The handle is cleared either way, so it does not outlive the
    // binding.
    if (Singleton<EventManager>::exists())
        the<EventManager>()->unbind(this, &m_unloadBound);
    m_unloadBound = EventHandle();
    Component::deInit();
}

void ObjectStateEvent::unloadLevel(void*) { the<EventManager>()->emitNodeEvent(owner(), "unloadLevel", this); }

KRN_REGISTER_COMPONENT(ObjectStateEvent)

} // namespace KRN
