/*
 * Lends the node's navigator this behaviour's router setting from entering the state until leaving
 * it, and hands targets on; without a navigator these steps are skipped.
 */
#include "components/ai/NavigateBehaviour.h"

#include "components/ai/Navigate.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(NavigateBehaviour)

void NavigateBehaviour::declareProperties(ComponentProperties<NavigateBehaviour>& p)
{
    p.field("useRouter", &NavigateBehaviour::m_useRouter, &Def::useRouter);
}

void NavigateBehaviour::init(void* data, InitStage::Enum stage)
{
    Behaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_useRouter = Def().useRouter;
        m_navigate = PoolHandle();
    } else if (stage == InitStage::Created) {
        m_navigate = handleOf(owner() ? owner()->getComponent<Navigate>() : nullptr);
    }
}

Navigate* NavigateBehaviour::navigate() const { return resolveComponent<Navigate>(m_navigate); }

void NavigateBehaviour::onEnterState(void*)
{
    setActive(true);
    // Changes the live value only, so onExitState still finds the saved one. The navigator reads
    // it in setTarget, so a derived class must call this before giving its first target.
    if (Navigate* n = navigate())
        n->setUseRouter(m_useRouter);
}

void NavigateBehaviour::onExitState(void*)
{
    setActive(false);
    if (Navigate* n = navigate())
        n->setUseRouter(n->savedUseRouter());
}

void NavigateBehaviour::setTarget(V2f p)
{
    if (Navigate* n = navigate())
        n->setTarget(p);
}

} // namespace KRN
