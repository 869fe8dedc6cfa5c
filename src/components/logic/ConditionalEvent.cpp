/*
 * setPath turns the path into a held reference, and onEvent reads through it with the value type's
 * evaluate(). A true result goes out through the base class, at once or by its single task. A
 * false one is emitted here, at once or as a scheduled emission whose handle is kept. Those
 * handles let the cancel event stop the newest emission and let deInit stop the rest.
 */
#include "components/logic/ConditionalEvent.h"

#include "core/Node.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"

#include <string>

namespace KRN {

void ConditionalEvent::declareProperties(ComponentProperties<ConditionalEvent>& p)
{
    p.accessor<PropertyType::Path>("path", &ConditionalEvent::path, &ConditionalEvent::setPath, &Def::path);
    p.field("sendNegativeEvent", &ConditionalEvent::m_sendNegativeEvent, &Def::sendNegativeEvent);
    p.field<Conditionals::EnumId>("condition", &ConditionalEvent::m_condition, &Def::condition);
}

void ConditionalEvent::init(void* data, InitStage::Enum stage)
{
    DelayedEventSender::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_reference.clear();
        m_negativeEmission = PoolHandle();
        m_negativeEmissions.clear();
    } else if (stage == InitStage::SceneLoaded) {
        // Earlier calls only stored the path, so this one does the first resolving.
        setPath(m_path);
        // A path given at run time before the scene loaded is kept with the
        // scene when it is saved.
        if (auto* saved = dynamic_cast<Def*>(def()); saved && saved->path.empty())
            saved->path = m_path;
    }
}

void ConditionalEvent::deInit()
{
    // Each pending emission carries this component as its payload.
    if (Singleton<TaskManager>::exists())
        for (PoolHandle emission : m_negativeEmissions)
            the<TaskManager>()->cancel(emission, true);
    m_negativeEmissions.clear();
    // The latest emission is also in the list cancelled above, so its handle only needs clearing.
    m_negativeEmission = PoolHandle();
    m_reference.clear();
    DelayedEventSender::deInit();
}

void ConditionalEvent::setPath(Symbol path)
{
    m_path = path;
    if (initStage() < InitStage::SceneLoaded || path.empty())
        return;
    // Receives the type id actually found. A body-type member expects 55, so a property of the
    // enum with id 72 is dropped again although both are enums.
    int32_t found = 0;
    // A property of another type would be read with the wrong size; two
    // enums share a storage but not their values.
    if (m_reference.resolve(owner(), path, m_valueType, true, &found) == HeldReference::Outcome::Resolved &&
        isEnumType(m_valueType) && found != m_valueType)
        m_reference.clear();
}

bool ConditionalEvent::negativePending() const
{
    return Singleton<TaskManager>::exists() && the<TaskManager>()->isPending(m_negativeEmission);
}

void ConditionalEvent::onEvent(void*)
{
    // Tested on each event because the target can disappear after resolving, and evaluate() uses
    // the reference without a check of its own.
    if (!m_reference.get()) {
        Node* node = owner();
        const std::string text = std::string("ConditionalEvent ") + (node ? node->fullName().c_str() : "") + ":" +
                                 name().c_str() + " cant find its property";
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
        return;
    }
    if (evaluate()) {
        // A condition that holds with no "sendEvent" ends here and does not fall through to the
        // negative event.
        if (sendEvent().empty())
            return;
        if (delay() > 0.0f)
            DelayedEventSender::onEvent(nullptr); // the single send task, restarted
        else
            doSendEvent();
        return;
    }
    if (m_sendNegativeEvent.empty())
        return;
    EventManager* events = the<EventManager>();
    if (delay() > 0.0f) {
        TaskManager* tasks = the<TaskManager>();
        // Handles of emissions that have gone out or been cancelled are dropped first, so the list
        // does not grow with every event.
        std::erase_if(m_negativeEmissions, [tasks](PoolHandle h) { return !tasks->isPending(h); });
        // Unlike the positive send, this moves no earlier deadline. With a delay of 2, false
        // results at seconds 0 and 1 are due at 2 and 3; a cancel event at 1.5 stops only the
        // second.
        m_negativeEmission = events->emitEventIn(owner(), m_sendNegativeEvent.c_str(), this, delay());
        if (m_negativeEmission)
            m_negativeEmissions.push_back(m_negativeEmission);
        return;
    }
    if (Event* event = events->getEvent(owner(), m_sendNegativeEvent.c_str()))
        event->emit(this);
}

void ConditionalEvent::onCancelEvent(void* payload)
{
    DelayedEventSender::onCancelEvent(payload);
    // Older emissions stay in the list, still due, and deInit can still reach them.
    the<TaskManager>()->cancel(m_negativeEmission, true);
    m_negativeEmission = PoolHandle();
}

KRN_REGISTER_COMPONENT(ConditionalEvent)
KRN_REGISTER_COMPONENT(ConditionalEventBool)
KRN_REGISTER_COMPONENT(ConditionalEventF32)
KRN_REGISTER_COMPONENT(ConditionalEventF64)
KRN_REGISTER_COMPONENT(ConditionalEventU64)
KRN_REGISTER_COMPONENT(ConditionalEventI64)
KRN_REGISTER_COMPONENT(ConditionalEventU32)
KRN_REGISTER_COMPONENT(ConditionalEventI32)
KRN_REGISTER_COMPONENT(ConditionalEventU16)
KRN_REGISTER_COMPONENT(ConditionalEventI16)
KRN_REGISTER_COMPONENT(ConditionalEventU8)
KRN_REGISTER_COMPONENT(ConditionalEventI8)
KRN_REGISTER_COMPONENT(ConditionalEventSymbol)
KRN_REGISTER_COMPONENT(ConditionalEventFixedSymbol)
KRN_REGISTER_COMPONENT(ConditionalEventBodyType)

} // namespace KRN
