/*
 * Hands a configured point to the navigation base whenever the state is entered; the base handles
 * the entry first and only then receives the target through setTarget.
 */
#include "components/ai/NavigateToBehaviour.h"

#include "components/ai/Navigate.h"

namespace KRN {

KRN_REGISTER_COMPONENT(NavigateToBehaviour)

void NavigateToBehaviour::declareProperties(ComponentProperties<NavigateToBehaviour>& p)
{
    p.field("target", &NavigateToBehaviour::m_target, &Def::target);
}

void NavigateToBehaviour::init(void* data, InitStage::Enum stage)
{
    NavigateBehaviour::init(data, stage);
    if (stage == InitStage::Allocated)
        m_target = Def().target;
}

void NavigateToBehaviour::onEnterState(void* payload)
{
    NavigateBehaviour::onEnterState(payload);
    setTarget(m_target);
}

} // namespace KRN
