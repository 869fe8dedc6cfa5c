/*
 * Steps a component's "target" property through a list of names, one entry per event. setTargets
 * splits the text into symbols and forgets the position; setEvent moves the subscription from one
 * event of the root to another; onEvent looks up the component through adapted(), works out the
 * position if it is unknown, and writes the next name. The component is looked up anew on each
 * event, so no pointer to it is kept here.
 */
#include "components/ai/AdaptBehaviour.h"

#include "core/EventManager.h"
#include "core/Node.h"
#include "utils/StringUtils.h"

namespace KRN {

KRN_REGISTER_COMPONENT(AdaptBehaviour)

void AdaptBehaviour::declareProperties(ComponentProperties<AdaptBehaviour>& p)
{
    p.field<PropertyType::Name>("behaviourName", &AdaptBehaviour::behaviourName, &Def::behaviourName);
    p.field<PropertyType::Name>("behaviourClass", &AdaptBehaviour::behaviourClass, &Def::behaviourClass);
    p.accessor("event", &AdaptBehaviour::event, &AdaptBehaviour::setEvent, &Def::event);
    p.accessor("targets", &AdaptBehaviour::targets, &AdaptBehaviour::setTargets, &Def::targets);
}

void AdaptBehaviour::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        behaviourName = defaults.behaviourName;
        behaviourClass = defaults.behaviourClass;
        m_event = defaults.event;
        m_targets = defaults.targets;
        m_list.clear();
        m_position = 0;
        m_remembered = Symbol();
        m_positionKnown = false;
    } else if (stage == InitStage::Created) {
        setTargets(m_targets);
        // Connects for the first time: before Created, setEvent just stores the name.
        setEvent(m_event);
    }
}

void AdaptBehaviour::setEvent(Symbol name)
{
    Node* root = owner() ? owner()->root() : nullptr;
    EventManager* events = Singleton<EventManager>::exists() ? the<EventManager>() : nullptr;
    // The old event is left while m_event still holds its name, the one record here of what was
    // subscribed to.
    if (root && events && initStage() >= InitStage::Created && !m_event.empty())
        if (Event* e = events->findEvent(root, m_event.c_str())) {
            e->disconnect(this);
            events->removeSubscriber(this, e);
        }
    m_event = name;
    if (!root || !events || initStage() < InitStage::Created || name.empty())
        return;
    Event* e = events->getEvent(root, name.c_str());
    e->connectMethod<AdaptBehaviour, &AdaptBehaviour::onEvent>(this);
    events->addSubscriber(this, e);
}

void AdaptBehaviour::setTargets(Symbol text)
{
    m_targets = text;
    m_list.clear();
    for (const std::string& piece : StringUtils::splitString(text.c_str(), " ", true))
        m_list.push_back(Symbolize(piece.c_str()));
    m_remembered = Symbol();
    m_positionKnown = false;
    m_position = 0;
}

Component* AdaptBehaviour::adapted() const
{
    const Node* node = owner();
    if (!node || behaviourClass.empty())
        return nullptr;
    const FixedSymbol cls = FixedSymbolize(behaviourClass.c_str());
    for (Component* c : node->components())
        if (ComponentManager::implements(c->className(), cls, true) &&
            (behaviourName.empty() || c->name() == behaviourName))
            return c;
    return nullptr;
}

void AdaptBehaviour::onEvent(void*)
{
    if (!active() || m_list.empty() || behaviourClass.empty())
        return;
    Component* c = adapted();
    PropertyBase* target = c ? c->getProperty("target") : nullptr;
    if (!m_positionKnown) {
        std::string current;
        if (target && !target->writeOnly())
            target->getString(c, current);
        m_remembered = Symbolize(current.c_str());
        m_position = 0;
        // Without a match the position stays 0. The loop runs to the end, so for a name listed
        // twice the last place counts: in "a b a" a current "a" gives 2.
        for (size_t i = 0; i < m_list.size(); ++i)
            if (m_list[i] == m_remembered)
                m_position = i;
        m_positionKnown = true;
    }
    // With three names, position 2 wraps to (2 + 1) % 3 = 0; the empty-list test above keeps the
    // divisor from being zero. The position moves on even when there is no property to write.
    m_position = (m_position + 1) % m_list.size();
    if (target)
        target->setString(c, m_list[m_position].c_str());
}

} // namespace KRN
