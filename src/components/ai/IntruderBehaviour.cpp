/*
 * Looks the node's world view up once, at Created, and keeps a handle that each query resolves
 * afresh, so a view that no longer resolves gives a null intruder instead of a dangling pointer.
 */
#include "components/ai/IntruderBehaviour.h"

#include "components/ai/WorldView.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

namespace KRN {

KRN_REGISTER_COMPONENT(IntruderBehaviour)

void IntruderBehaviour::init(void* data, InitStage::Enum stage)
{
    Behaviour::init(data, stage);
    if (stage == InitStage::Allocated)
        m_worldView = PoolHandle();
    else if (stage == InitStage::Created)
        m_worldView = handleOf(owner() ? owner()->getComponent<WorldView>() : nullptr);
}

WorldView* IntruderBehaviour::worldView() const { return resolveComponent<WorldView>(m_worldView); }

Node* IntruderBehaviour::intruder() const
{
    const WorldView* view = worldView();
    return view ? view->intruder() : nullptr;
}

} // namespace KRN
