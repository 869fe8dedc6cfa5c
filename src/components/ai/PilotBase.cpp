#include "components/ai/PilotBase.h"

#include "core/EventManager.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(PilotBase)

void PilotBase::declareProperties(ComponentProperties<PilotBase>& p)
{
    // fromDef applies them in this order: direction, then the virtual
    // setEnabled, then the grab flag with its events.
    p.accessor("direction", &PilotBase::direction, &PilotBase::setDirection, &Def::direction);
    p.accessor("enabled", &PilotBase::enabled, &PilotBase::setEnabled, &Def::enabled);
    p.accessor("isGrabbing", &PilotBase::isGrabbing, &PilotBase::setIsGrabbing, &Def::isGrabbing).unsaved();
}

void PilotBase::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    // Pool slots are reused: a new pilot starts still, so its Def's flags
    // send their events against a clean state.
    if (stage == InitStage::Allocated) {
        m_enabled = false;
        m_direction = V2f(0.0f, 0.0f);
        m_isGrabbing = false;
    }
}

void PilotBase::setIsGrabbing(bool on)
{
    if (on == m_isGrabbing)
        return;
    sendOwnEvent(on ? "grabStarted" : "grabStopped");
    m_isGrabbing = on;
}

void PilotBase::sendOwnEvent(const char* name) const
{
    if (owner() && Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->emitNodeEvent(owner(), name, nullptr);
}

} // namespace KRN
