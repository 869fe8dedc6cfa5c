/*
 * Keeps a burning flag and one reusable burn-out task in step with each other. Lighting restarts
 * the task and extinguishing cancels it, whether the call comes from outside or from the task
 * itself. Changes are announced through event handles fetched at the Created stage, so lighting
 * and extinguishing must come after it to be heard.
 */
#include "Tarnvale/fire/Burnable.h"

#include "core/Node.h"
#include "core/tasks/TaskManager.h"

namespace KorrinGames {

namespace {
constexpr float burnableZeroTolerance = 1e-6f;
}

void Burnable::declareProperties(KRN::ComponentProperties<Burnable>& p)
{
    p.field("burningDuration", &Burnable::m_burningDuration, &Def::burningDuration, "step=1 min=0");
    p.field("extinguishOutOfFire", &Burnable::m_extinguishOutOfFire, &Def::extinguishOutOfFire);
    p.accessor("isBurning", &Burnable::isBurning, &Burnable::setBurning, &Def::isBurning).unsaved();
}

void Burnable::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_burning = false;
        m_onIgnition = m_onExtinction = m_onReignition = KRN::EventHandle();
        if (!the<KRN::TaskManager>()->isValid(m_burnOut))
            m_burnOut = KRN::createTask<&Burnable::extinguish>(this);
    } else if (stage == KRN::InitStage::Created) {
        KRN::EventManager* events = the<KRN::EventManager>();
        KRN::Node* node = owner();
        m_onIgnition = events->getEventHandle(node, "onIgnition");
        m_onExtinction = events->getEventHandle(node, "onExtinction");
        m_onReignition = events->getEventHandle(node, "onReignition");
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // A node carried over from the last level lost its task with that
        // level's unload.
        if (!the<KRN::TaskManager>()->isValid(m_burnOut))
            m_burnOut = KRN::createTask<&Burnable::extinguish>(this);
    }
}

void Burnable::deInit()
{
    // The task manager may already be gone at shutdown, so it is asked for only while it exists.
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_burnOut, true);
    m_burnOut = KRN::PoolHandle();
    m_burning = false;
    Super::deInit();
}

void Burnable::send(const KRN::EventHandle& event, void* payload) const
{
    if (KRN::Event* e = the<KRN::EventManager>()->resolve(event))
        e->emit(payload);
}

void Burnable::ignite(void* source)
{
    if (!active())
        return;
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    // Cancelling with false keeps the task, since the same handle is scheduled again just below;
    // deInit passes true to give it up. With a duration of 5, lighting at 0 s and again at 3 s
    // burns until 8 s. A duration of zero leaves nothing scheduled.
    tasks->cancel(m_burnOut, false);
    if (m_burningDuration > burnableZeroTolerance)
        tasks->addTask(m_burningDuration, m_burnOut, false, false);
    if (m_burning) {
        send(m_onReignition, source);
        return;
    }
    send(m_onIgnition, source);
    m_burning = true;
}

void Burnable::setBurning(bool burning)
{
    if (burning)
        ignite(this);
    else
        extinguish();
}

void Burnable::extinguish()
{
    if (!m_burning)
        return;
    the<KRN::TaskManager>()->cancel(m_burnOut, false);
    // The flag is cleared before the event, so a handler sees the object out and can light it
    // again.
    m_burning = false;
    send(m_onExtinction, this);
}

void Burnable::xmlToDef(const TiXmlElement* element, KRN::Component::Def* def) const
{
    Super::xmlToDef(element, def);
    // Runs after the base has read the element, so it overrides whatever value was found there.
    if (def)
        static_cast<Def*>(def)->isBurning = false;
}

KRN_REGISTER_COMPONENT(Burnable)

} // namespace KorrinGames
