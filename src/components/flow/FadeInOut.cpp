/*
 * Turns each switch of the component into a timed alpha fade: both directions first remove the
 * action in m_action, then store the handle of the new one, so two fades of one component do not
 * compete for the same alpha.
 */
#include "components/flow/FadeInOut.h"

#include "actions/ActionManager.h"
#include "actions/NodeActions.h"

namespace KRN {

KRN_REGISTER_COMPONENT(FadeInOut)

void FadeInOut::declareProperties(ComponentProperties<FadeInOut>& p)
{
    p.field("duration", &FadeInOut::m_duration, &Def::duration, "step=0.25 min=0 max=1000");
}

void FadeInOut::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_duration = Def().duration;
        m_action = PoolHandle();
    }
}

void FadeInOut::setActive(bool on)
{
    Component::setActive(on);
    if (on)
        fadeIn();
    else
        fadeOut();
}

void FadeInOut::applyDef(const Def&)
{
    if (active())
        fadeIn();
    else
        fadeOut();
}

void FadeInOut::fadeIn()
{
    ActionManager* actions = Singleton<ActionManager>::instance();
    actions->removeAction(m_action);
    // Alpha is set to 0 as the first step, so a fade in starts from nothing even when it replaces
    // a half-finished fade out.
    m_action = actions->runSequence(
        {new Actions::SetNodeAlpha(owner(), 0.0f), new Actions::FadeInNode(owner(), m_duration), nullptr});
}

void FadeInOut::fadeOut()
{
    ActionManager* actions = Singleton<ActionManager>::instance();
    actions->removeAction(m_action);
    m_action = actions->runAction(new Actions::FadeOutNode(owner(), m_duration));
}

} // namespace KRN
