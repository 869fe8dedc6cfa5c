/*
 * Builds a small tree of actions on the owner node and gives it to the action manager, keeping the
 * handle of the outermost action. That handle is the link between trigger and stop.
 */
#include "components/flow/ActionsTest.h"

#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"

namespace KRN {

void ActionsTest::declareProperties(ComponentProperties<ActionsTest>& p)
{
    p.field("easeOutFactor", &ActionsTest::m_easeOutFactor, &Def::easeOutFactor, "step=0.1 min=0 max=100");
    p.field("easeInFactor", &ActionsTest::m_easeInFactor, &Def::easeInFactor, "step=0.1 min=0 max=100");
    p.field("moveBy", &ActionsTest::m_moveBy, &Def::moveBy);
    p.field("moveDuration", &ActionsTest::m_moveDuration, &Def::moveDuration, "step=0.5 min=0 max=100");
    p.field("fadeDuration", &ActionsTest::m_fadeDuration, &Def::fadeDuration, "step=0.1 min=0 max=100");
    p.field("fadeToColor", &ActionsTest::m_fadeToColor, &Def::fadeToColor);
    p.callback("trigger", &ActionsTest::triggerAction).unsaved();
    p.callback("stop", &ActionsTest::stopAction).unsaved();
}

void ActionsTest::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // Starts the loaded scene with no action to stop.
    if (stage == InitStage::SceneLoaded)
        m_handle = PoolHandle();
}

void ActionsTest::triggerAction()
{
    using namespace Actions;
    Node* node = owner();
    // Only the move is eased in; the fade runs beside it with its own duration. The move is
    // relative, so two complete runs with the default (10, 0) leave the node 20 further along x.
    auto* away = new Parallel({new EaseIn(new MoveNodeBy(node, m_moveDuration, false, m_moveBy), m_easeInFactor),
                               new FadeNodeTo(node, m_fadeDuration, m_fadeToColor)});
    // The order matters: the node is hidden after the move and fade, and the delay of 0.05 keeps
    // it hidden briefly before it is shown again.
    auto* sequence = new Sequence({away, new SetNodeActive(node, false), new Delay(0.05f), new SetNodeActive(node, true)});
    // The outer ease covers the whole sequence, including the pause. Nothing here deletes the
    // actions; only the handle is kept.
    m_handle = the<ActionManager>()->runAction(new EaseOut(sequence, m_easeOutFactor));
}

void ActionsTest::stopAction()
{
    // The handle is null until the first trigger.
    if (!m_handle.isNull())
        the<ActionManager>()->removeAction(m_handle);
}

KRN_REGISTER_COMPONENT(ActionsTest)

} // namespace KRN
