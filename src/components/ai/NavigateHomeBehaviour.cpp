/*
 * Sends the navigator to a home point while the state lasts: the pivot of the home node if it
 * resolves, else initialPosition. The node is found by name at SceneLoaded, or is the spawner when
 * useSpawnPosition is set. Entering the state sets the target; stopping short of it sets it again
 * at once, and a leg without a path does so through a delayed task that setHome prepared.
 */
#include "components/ai/NavigateHomeBehaviour.h"

#include "components/ai/Navigate.h"
#include "core/EditMode.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(NavigateHomeBehaviour)

void NavigateHomeBehaviour::declareProperties(ComponentProperties<NavigateHomeBehaviour>& p)
{
    p.accessor<PropertyType::Name>("home", &NavigateHomeBehaviour::home, &NavigateHomeBehaviour::setHome, &Def::home);
    p.field("updateTarget", &NavigateHomeBehaviour::updateTarget, &Def::updateTarget);
    p.field("initialPosition", &NavigateHomeBehaviour::initialPosition, &Def::initialPosition);
    p.field("useSpawnPosition", &NavigateHomeBehaviour::useSpawnPosition, &Def::useSpawnPosition);
}

void NavigateHomeBehaviour::init(void* data, InitStage::Enum stage)
{
    NavigateBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        initialPosition = defaults.initialPosition;
        updateTarget = defaults.updateTarget;
        useSpawnPosition = defaults.useSpawnPosition;
        m_homeNode = m_homeTask = PoolHandle();
        m_homeName = Symbol();
    } else if (stage == InitStage::Created && owner()) {
        // While the level is edited the placed position is the home, saved
        // with the level even when the component comes from a template.
        if (EditMode::on()) {
            initialPosition = owner()->position();
            if (Component::Def* saved = def())
                static_cast<Def*>(saved)->initialPosition = initialPosition;
            if (Singleton<TemplateManager>::exists())
                if (PropertyBase* property =
                        Singleton<PropertyManager>::instance()->get("NavigateHomeBehaviour::Def.initialPosition"))
                    Singleton<TemplateManager>::instance()->setOverridden(this, property, true);
        }
        // Listened to from creation on, not just during the state, because the spawner has to be
        // recorded even while the behaviour is inactive.
        listenToOwn<NavigateHomeBehaviour, &NavigateHomeBehaviour::onSpawned>("spawned");
    } else if (stage == InitStage::SceneLoaded) {
        setHome(m_homeName);
    }
}

void NavigateHomeBehaviour::deInit()
{
    killHomeTask();
    NavigateBehaviour::deInit();
}

void NavigateHomeBehaviour::killHomeTask()
{
    if (Singleton<TaskManager>::exists() && !m_homeTask.isNull())
        the<TaskManager>()->kill(m_homeTask);
    m_homeTask = PoolHandle();
}

Node* NavigateHomeBehaviour::homeNode() const { return NodeManager::getNode(m_homeNode); }

V2f NavigateHomeBehaviour::homePosition() const
{
    Node* node = homeNode();
    return node ? node->pivotWorldPosition() : initialPosition;
}

Symbol NavigateHomeBehaviour::home() const
{
    const Node* node = homeNode();
    // The resolved node's name wins over the stored one, so a spawner taken as home is reported by
    // its own name.
    return node ? node->name() : m_homeName;
}

void NavigateHomeBehaviour::setHome(Symbol name)
{
    m_homeName = name;
    // Until the scene is loaded the name is only kept, as its node may not exist yet; init calls
    // again at SceneLoaded.
    if (initStage() < InitStage::SceneLoaded)
        return;
    Node* node = name.empty() ? nullptr : Node::find(name);
    m_homeNode = node ? node->handle : PoolHandle();
    // The task carries the home position as worked out here, so a new home needs a new task.
    killHomeTask();
    if (Singleton<TaskManager>::exists() && the<TaskManager>()->numSlots() > 0)
        m_homeTask = createTask<&NavigateHomeBehaviour::setTarget>(this, homePosition());
    if (initStage() >= InitStage::LevelStarted && active())
        setTarget(homePosition());
}

void NavigateHomeBehaviour::update(UpdateStage::Enum)
{
    // Follows a moving home node; the navigator's newTargetMinOffset decides whether a shift is
    // worth a new route.
    if (updateTarget)
        setTarget(homePosition());
}

void NavigateHomeBehaviour::onEnterState(void* payload)
{
    NavigateBehaviour::onEnterState(payload);
    // Both listeners go in before setTarget, which can send "routed" within the call when no
    // search is needed.
    listenToOwn<NavigateHomeBehaviour, &NavigateHomeBehaviour::onStopMoving>("stopMoving");
    listenToOwn<NavigateHomeBehaviour, &NavigateHomeBehaviour::onRouted>("routed");
    setTarget(homePosition());
}

void NavigateHomeBehaviour::onExitState(void* payload)
{
    NavigateBehaviour::onExitState(payload);
    // Stops a waiting retry from steering after the state has ended. The handle is kept, since the
    // next stay in the state uses the same task.
    if (Singleton<TaskManager>::exists() && !m_homeTask.isNull())
        the<TaskManager>()->cancel(m_homeTask, false);
    stopListeningToOwn("stopMoving");
    stopListeningToOwn("routed");
}

void NavigateHomeBehaviour::onStopMoving(void*)
{
    const Navigate* nav = navigate();
    // Arriving stops the movement too; without this test each arrival would set the target anew.
    if (nav && !nav->targetReached())
        setTarget(homePosition());
}

void NavigateHomeBehaviour::onRouted(void*)
{
    const Navigate* nav = navigate();
    // The retry is delayed because a direct setTarget would start the next attempt from inside the
    // answer to the last, and could recurse while home stays unreachable.
    if (nav && !nav->targetReachable() && !m_homeTask.isNull())
        the<TaskManager>()->addTask(0.1f, m_homeTask, false, false);
}

void NavigateHomeBehaviour::onSpawned(void* spawner)
{
    if (!useSpawnPosition || !spawner)
        return;
    m_homeNode = static_cast<Node*>(spawner)->handle;
    if (active())
        setTarget(homePosition());
}

} // namespace KRN
