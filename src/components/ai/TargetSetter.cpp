/*
 * Chooses the intruder for the world view on its own node, either by looking up a name or by
 * taking the node that arrives with "spawned". Both ways overwrite the same name and node handle,
 * so the one that ran last counts. Targets and world view are held by handle and resolved at each
 * use.
 */
#include "components/ai/TargetSetter.h"

#include "components/ai/Brain.h"
#include "components/ai/WorldView.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(TargetSetter)

void TargetSetter::declareProperties(ComponentProperties<TargetSetter>& p)
{
    p.accessor<PropertyType::Name>("target", &TargetSetter::targetName, &TargetSetter::setTargetName, &Def::target);
    p.field("useSpawner", &TargetSetter::useSpawner, &Def::useSpawner);
}

void TargetSetter::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_targetName = Symbol();
        m_targetNode = m_worldView = PoolHandle();
        useSpawner = false;
    } else if (stage == InitStage::Created && owner()) {
        EventManager* events = the<EventManager>();
        Event* spawned = events->getEvent(owner(), "spawned");
        spawned->connectMethod<TargetSetter, &TargetSetter::onSpawned>(this);
        events->addSubscriber(this, spawned);
    } else if (stage == InitStage::SceneLoaded) {
        // The world view must be found before setTargetName runs below, because that call hands
        // over the intruder through worldView().
        m_worldView = handleOf(owner() ? owner()->getComponent<WorldView>() : nullptr);
        // Without a world view the component carries on: the target node is still recorded, but
        // passed to nobody.
        if (m_worldView.isNull())
            Brain::report(this, "no WorldView on the node: it sets no intruder");
        setTargetName(m_targetName);
    }
}

Node* TargetSetter::targetNode() const { return NodeManager::getNode(m_targetNode); }

WorldView* TargetSetter::worldView() const { return resolveComponent<WorldView>(m_worldView); }

void TargetSetter::setTargetName(Symbol name)
{
    m_targetName = name;
    if (initStage() < InitStage::SceneLoaded)
        return;
    Node* node = name.empty() ? nullptr : Node::find(name);
    m_targetNode = node ? node->handle : PoolHandle();
    if (WorldView* view = worldView())
        view->setIntruder(node, nullptr);
}

void TargetSetter::onSpawned(void* spawner)
{
    // A null payload leaves the current target and intruder unchanged.
    if (!useSpawner || !spawner)
        return;
    Node* node = static_cast<Node*>(spawner);
    m_targetNode = node->handle;
    m_targetName = node->name();
    if (WorldView* view = worldView())
        view->setIntruder(node, nullptr);
}

} // namespace KRN
