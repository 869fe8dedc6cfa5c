/*
 * Claims the WorldView's intruder on state entry and gives the claim back on exit. The node comes
 * either from the view itself or from a name resolved earlier into a handle, so a named node that
 * has been destroyed is imposed as none. Without a WorldView, entry stops after switching the
 * behaviour active.
 */
#include "components/ai/OverwriteIntruderBehaviour.h"

#include "components/ai/WorldView.h"
#include "core/Node.h"
#include "core/NodeManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(OverwriteIntruderBehaviour)

void OverwriteIntruderBehaviour::declareProperties(ComponentProperties<OverwriteIntruderBehaviour>& p)
{
    p.field("useCurrent", &OverwriteIntruderBehaviour::useCurrent, &Def::useCurrent);
    p.accessor<PropertyType::Name>("intruder", &OverwriteIntruderBehaviour::intruderName,
                                   &OverwriteIntruderBehaviour::setIntruderName, &Def::intruder);
}

void OverwriteIntruderBehaviour::init(void* data, InitStage::Enum stage)
{
    IntruderBehaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        useCurrent = Def().useCurrent;
        m_intruderName = Symbol();
        m_intruderNode = PoolHandle();
    } else if (stage == InitStage::SceneLoaded) {
        setIntruderName(m_intruderName);
    }
}

Node* OverwriteIntruderBehaviour::intruderNode() const { return NodeManager::getNode(m_intruderNode); }

// An empty or unknown name clears the handle, so no node from an earlier name is left to be
// imposed.
void OverwriteIntruderBehaviour::setIntruderName(Symbol name)
{
    m_intruderName = name;
    if (initStage() < InitStage::SceneLoaded)
        return;
    Node* node = name.empty() ? nullptr : Node::find(name);
    m_intruderNode = node ? node->handle : PoolHandle();
}

void OverwriteIntruderBehaviour::onEnterState(void*)
{
    setActive(true);
    WorldView* view = worldView();
    if (!hasNeeds({{"WorldView", view != nullptr}}))
        return;
    view->setIntruderOwner(this);
    if (useCurrent) {
        Node* current = view->intruder();
        // The node and its full name replace the configured ones, so intruderName() then reports
        // what was kept.
        m_intruderNode = current ? current->handle : PoolHandle();
        m_intruderName = current ? current->fullName() : Symbol();
    } else {
        view->setIntruder(intruderNode(), this);
    }
}

void OverwriteIntruderBehaviour::onExitState(void*)
{
    setActive(false);
    WorldView* view = worldView();
    // Ownership is dropped only while it is still this behaviour's; otherwise leaving would end
    // another owner's claim.
    if (view && view->intruderOwner() == this)
        view->setIntruderOwner(nullptr);
}

} // namespace KRN
