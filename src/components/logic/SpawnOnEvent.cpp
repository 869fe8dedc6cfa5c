/*
 * Spawns at its event, once or each time. The name is stored at any stage but bound only from
 * SceneLoaded on, with m_bound remembering the binding so that it can be undone. m_done is set
 * after a spawn the component has survived.
 */
#include "components/logic/SpawnOnEvent.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(SpawnOnEvent)

void SpawnOnEvent::declareProperties(ComponentProperties<SpawnOnEvent>& p)
{
    p.accessor("event", &SpawnOnEvent::event, &SpawnOnEvent::setEvent, &Def::event);
    p.field("once", &SpawnOnEvent::m_once, &Def::once);
    p.field("done", &SpawnOnEvent::m_done, &Def::done);
}

void SpawnOnEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        // A reused slot must not keep the name or binding of its last owner, as setEvent unbinds
        // through m_bound.
        m_event = Symbol();
        m_bound = EventHandle();
    } else if (stage == InitStage::SceneLoaded) {
        setEvent(m_event);
    }
}

void SpawnOnEvent::setEvent(Symbol name)
{
    EventManager* events = Singleton<EventManager>::instance();
    // The old binding goes first, so a changed name never leaves the spawner listening to both
    // events.
    events->unbind(this, &m_bound);
    m_event = name;
    if (initStage() >= InitStage::SceneLoaded)
        events->rebind<SpawnOnEvent, &SpawnOnEvent::onEvent>(this, owner(), &m_bound, m_event);
}

void SpawnOnEvent::onEvent(void*)
{
    // Both flags are needed: without "once" a spawner marked done goes on spawning.
    if (m_once && m_done)
        return;
    const PoolHandle self = handle;
    spawn();
    // A listener of "spawned" may have removed this spawner.
    if (ComponentManager::resolveHandle(self) == this)
        m_done = true;
}

} // namespace KRN
