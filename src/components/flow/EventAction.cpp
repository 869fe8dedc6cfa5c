#include "components/flow/EventAction.h"

#include "actions/Action.h"
#include "actions/ActionManager.h"

namespace KRN {

namespace {

// What the action manager runs for an EventAction: it drives the held
// action without owning it, so the manager's deletions (the end of the
// action, a scene unload) leave the held action to its component. Once the
// component is gone while it runs, it owns the action and deletes it.
class EventActionDriver : public Actions::ActionBase {
public:
    explicit EventActionDriver(Actions::ActionBase* held) : m_held(held) {}
    ~EventActionDriver() override
    {
        if (m_owned) {
            m_held->stop();
            delete m_held;
        }
    }

    void adopt() { m_owned = true; }

    void update(float dt) override
    {
        m_held->update(dt);
        m_finished = m_held->isDone();
    }
    void step(float t) override { m_held->step(t); }
    bool isDone() const override { return m_held->isDone(); }
    bool hasBeenCalled() const override { return m_held->hasBeenCalled(); }
    float duration() const override { return m_held->duration(); }
    void print(unsigned depth, const char* name) override { m_held->print(depth, name); }

private:
    Actions::ActionBase* m_held;
    bool m_owned = false;
};

} // namespace

void EventAction::declareProperties(ComponentProperties<EventAction>& p)
{
    p.accessor("event", &EventAction::event, &EventAction::setEvent, &Def::event);
    p.field("realtime", &EventAction::m_realtime, &Def::realtime);
    p.callback("trigger", &EventAction::trigger).unsaved();
}

void EventAction::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_subscription = EventSubscription();
        m_held = nullptr;
        m_handle = PoolHandle();
        m_played = false;
    }
    if (stage == InitStage::SceneLoaded)
        setEvent(event());
}

void EventAction::setEvent(Symbol name)
{
    m_subscription.set<EventAction, &EventAction::receive>(this, name, initStage() >= InitStage::Created && active());
}

void EventAction::setActive(bool active)
{
    if (!active) {
        m_subscription.drop(this);
        Super::setActive(false);
        return;
    }
    Super::setActive(true);
    if (initStage() >= InitStage::Created)
        setEvent(event());
}

void EventAction::onEvent(void*)
{
    if (!m_held || m_played)
        return;
    m_played = true;
    ActionManager* actions = the<ActionManager>();
    auto* driver = new EventActionDriver(m_held);
    m_handle = m_realtime ? actions->runRealtimeAction(driver) : actions->runAction(driver);
}

void EventAction::stopAction()
{
    if (!m_handle.isNull() && Singleton<ActionManager>::exists())
        the<ActionManager>()->removeAction(m_handle);
    m_handle = PoolHandle();
}

void EventAction::setHeldAction(Actions::ActionBase* action)
{
    releaseHeldAction();
    m_held = action;
    m_played = false;
}

void EventAction::releaseHeldAction()
{
    Actions::ActionBase* held = m_held;
    m_held = nullptr;
    // Still listed with the manager: the driver takes the action along and
    // deletes it when the manager lets the driver go.
    EventActionDriver* driver = nullptr;
    if (!m_handle.isNull() && Singleton<ActionManager>::exists())
        driver = dynamic_cast<EventActionDriver*>(the<ActionManager>()->getAction(m_handle));
    if (driver)
        driver->adopt();
    stopAction();
    if (!driver)
        delete held;
}

void EventAction::deInit()
{
    releaseHeldAction();
    m_subscription.drop(this);
    Super::deInit();
}

KRN_REGISTER_COMPONENT(EventAction)

} // namespace KRN
