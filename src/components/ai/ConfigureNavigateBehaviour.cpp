/*
 * Overrides the navigator's settings while a state is current and resets them on the way out. The
 * navigator is looked up at SceneLoaded and held by handle; onEnterState() and onExitState()
 * resolve it each time and skip the settings when there is none.
 */
#include "components/ai/ConfigureNavigateBehaviour.h"

#include "components/ai/Navigate.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ConfigureNavigateBehaviour)

void ConfigureNavigateBehaviour::declareProperties(ComponentProperties<ConfigureNavigateBehaviour>& p)
{
    using C = ConfigureNavigateBehaviour;
    p.field("usePathfinder", &C::m_usePathfinder, &Def::usePathfinder);
    p.field("stop", &C::m_stop, &Def::stop);
    p.field("targetReachedDistance", &C::m_targetReachedDistance, &Def::targetReachedDistance,
            "step=0.5 min=-1 max=100000");
}

void ConfigureNavigateBehaviour::init(void* data, InitStage::Enum stage)
{
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_usePathfinder = defaults.usePathfinder;
        m_stop = defaults.stop;
        m_targetReachedDistance = defaults.targetReachedDistance;
        m_navigate = PoolHandle();
    }
    // The base subscribes at SceneLoaded; an entry right then finds no
    // navigator yet and changes nothing.
    Behaviour::init(data, stage);
    if (stage == InitStage::SceneLoaded)
        m_navigate = handleOf(owner() ? owner()->getComponent<Navigate>() : nullptr);
}

Navigate* ConfigureNavigateBehaviour::navigate() const { return resolveComponent<Navigate>(m_navigate); }

void ConfigureNavigateBehaviour::onEnterState(void*)
{
    // Set before the navigator is checked, so the behaviour counts as active even without one.
    setActive(true);
    Navigate* n = navigate();
    if (!n)
        return;
    n->setUsePathFinder(m_usePathfinder);
    if (m_stop)
        n->stop();
    // The default of -1 leaves the navigator's distance alone, while 0 is a real setting and is
    // applied.
    if (m_targetReachedDistance >= 0.0f) // not for NaN
        n->setTargetReachedDistance(m_targetReachedDistance);
}

void ConfigureNavigateBehaviour::onExitState(void*)
{
    setActive(false);
    if (Navigate* n = navigate()) {
        // Both settings are reset, also when entry left the distance untouched.
        n->resetUsePathFinder();
        n->resetTargetReachedDistance();
    }
}

} // namespace KRN
