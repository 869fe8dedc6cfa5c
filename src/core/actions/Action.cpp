/*
 * Turns elapsed time into progress from 0 to 1, starting an action lazily on its first update.
 */
#include "core/actions/Action.h"

#include <algorithm>

namespace KRN::Actions {

void FiniteTimeAction::start()
{
    m_elapsed = 0.0f;
    m_finished = false;
    m_notStarted = false;
}

void FiniteTimeAction::step(float t)
{
    if (t >= 1.0f)
        finish();
}

void FiniteTimeAction::update(float dt)
{
    if (m_notStarted)
        start();
    m_elapsed += dt;
    // With 0.5 elapsed of a duration of 2, progress is 0.25; a zero duration counts as complete,
    // which avoids the division.
    if (dt > 0.0f)
        step(m_duration <= 0.0f ? 1.0f : std::clamp(m_elapsed / m_duration, 0.0f, 1.0f));
}

void FiniteTimeAction::setElapsed(float t)
{
    if (m_notStarted)
        start();
    update(t - m_elapsed);
}

} // namespace KRN::Actions
