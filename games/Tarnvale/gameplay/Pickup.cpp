/*
 * Switches a pick-up between available and collected. refresh() connects collect() to the root's
 * "onEnter"; collect() takes the first fitting intruder, cuts that connection and, with a positive
 * refresh time, schedules refresh() to begin the cycle again. m_enter tells whether the connection
 * stands, m_refreshTask holds the pending return.
 */
#include "Tarnvale/gameplay/Pickup.h"

#include "core/Node.h"
#include "core/tasks/TaskManager.h"

namespace KorrinGames {

void Pickup::declareProperties(KRN::ComponentProperties<Pickup>& p)
{
    p.field("refreshTime", &Pickup::m_refreshTime, &Def::refreshTime);
    p.ro("collected", &Pickup::collected, " readonly=true ");
    p.field("node", &Pickup::m_node, &Def::node);
}

void Pickup::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_collected = false;
        m_enter = KRN::EventHandle();
        m_refreshTask = KRN::PoolHandle();
    } else if (stage == KRN::InitStage::Created) {
        refresh();
    }
}

void Pickup::deInit()
{
    // Either manager may already be gone when the component is torn down. The task is bound to
    // this component, so it must not outlive it.
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_refreshTask, true);
    m_refreshTask = KRN::PoolHandle();
    if (Singleton<KRN::EventManager>::exists())
        the<KRN::EventManager>()->unbind(this, &m_enter);
    Super::deInit();
}

void Pickup::refresh()
{
    m_collected = false;
    KRN::Node* root = owner()->root();
    KRN::EventManager* events = the<KRN::EventManager>();
    // Connected once however often it refreshes.
    if (!events->resolve(m_enter)) {
        m_enter = events->getEventHandle(root, "onEnter");
        if (KRN::Event* enter = events->resolve(m_enter)) {
            enter->connectMethod<Pickup, &Pickup::collect>(this);
            events->addSubscriber(this, enter);
        }
    }
    events->emitNodeEvent(root, "refresh", this);
}

void Pickup::collect(void* intruder)
{
    auto* node = static_cast<KRN::Node*>(intruder);
    if (m_collected || !active() || !node)
        return;
    // The intruder's own name, not its full name.
    if (!m_node.empty() && node->name() != m_node)
        return;
    // Set before any event goes out, so an intruder arriving while the handlers run is turned away
    // above.
    m_collected = true;
    KRN::EventManager* events = the<KRN::EventManager>();
    // refresh() connects anew once m_enter no longer resolves.
    events->unbind(this, &m_enter);
    KRN::Node* root = owner()->root();
    events->emitNodeEvent(root, "collected", this);
    if (m_refreshTime > 0.0f) {
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        m_refreshTask = KRN::createTask<&Pickup::refresh>(this);
        tasks->addTask(m_refreshTime, m_refreshTask, true, false);
    }
}

KRN_REGISTER_COMPONENT(Pickup)

} // namespace KorrinGames
