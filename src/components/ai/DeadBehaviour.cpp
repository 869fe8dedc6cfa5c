/*
 * Runs the base's entry first and stops the navigator afterwards, so the stop comes last.
 */
#include "components/ai/DeadBehaviour.h"

#include "components/ai/Navigate.h"

namespace KRN {

KRN_REGISTER_COMPONENT(DeadBehaviour)

void DeadBehaviour::onEnterState(void* payload)
{
    NavigateBehaviour::onEnterState(payload);
    if (Navigate* n = navigate())
        n->stop();
}

} // namespace KRN
