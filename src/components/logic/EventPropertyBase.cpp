/*
 * Holds the path handling shared by the event property components. A path is stored at once but
 * resolved only from SceneLoaded on, into a held reference that derived classes check for null
 * before each use. setHeldPath and resolve take the reference as an argument, so a derived class
 * can run a second path through the same steps.
 */
#include "components/logic/EventPropertyBase.h"

#include "core/Node.h"
#include "core/Notices.h"

#include <string>

namespace KRN {

void EventPropertyBase::declareProperties(ComponentProperties<EventPropertyBase>& p)
{
    p.accessor<PropertyType::Path>("path", &EventPropertyBase::path, &EventPropertyBase::setPath, &Def::path);
}

void EventPropertyBase::init(void* data, InitStage::Enum stage)
{
    OnEvent::init(data, stage);
    switch (stage) {
    case InitStage::Allocated:
        m_target.clear();
        break;
    case InitStage::DefApplied:
        if (owner())
            owner()->setDynamic(true);
        break;
    case InitStage::SceneLoaded:
        // Resolves the path stored so far; setPath is virtual, so an override runs here too.
        setPath(m_path);
        break;
    default:
        break;
    }
}

// With mustRead false, a target that cannot be read is still accepted.
void EventPropertyBase::setPath(Symbol path) { setHeldPath(m_path, m_target, path, "path", false); }

void EventPropertyBase::setHeldPath(Symbol& stored, HeldReference& held, Symbol path, const char* which,
                                    bool mustRead)
{
    stored = path;
    if (initStage() >= InitStage::SceneLoaded)
        resolve(held, path, which, mustRead);
}

void EventPropertyBase::resolve(HeldReference& held, Symbol path, const char* which, bool mustRead)
{
    int32_t found = 0;
    const HeldReference::Outcome outcome = held.resolve(owner(), path, m_valueType, mustRead, &found);
    std::string text = std::string(which) + " '" + path.c_str() + "' names a property ";
    // A found id of 3 against a value type of 5 ends the note with "of type 3, not 5". Outcomes
    // other than these two return without a note.
    if (outcome == HeldReference::Outcome::WrongType)
        text += "of type " + std::to_string(found) + ", not " + std::to_string(m_valueType);
    else if (outcome == HeldReference::Outcome::Unreadable)
        text += "that cannot be read";
    else
        return;
    Notices::notify(WarnLevel::Warning, text.c_str(), this);
}

KRN_REGISTER_COMPONENT(EventPropertyBase)

} // namespace KRN
