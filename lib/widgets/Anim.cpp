/*
 * Keeps a list of animations per control and steps them on the platform clock. Add hands an
 * animation to its control's list, Think advances the listed ones and deletes those that report
 * being finished, and Cancel deletes a control's whole list. A TimedAnimation turns elapsed time
 * into an eased progress, which the size animations apply through a setter of their control.
 */
#include "widgets/Anim.h"

#include "widgets/Controls/Base.h"
#include "widgets/Platform.h"

#include <algorithm>
#include <cmath>

namespace Widgets::Anim {

std::map<Controls::Base*, List> g_Animations;

void Add(Controls::Base* control, Animation* animation)
{
    animation->m_Control = control;
    g_Animations[control].push_back(animation);
}

void Cancel(Controls::Base* control)
{
    const auto found = g_Animations.find(control);
    if (found == g_Animations.end())
        return;
    // The list is taken out of the map before its animations are deleted, so the map holds no
    // pointer to one being destroyed.
    List animations = std::move(found->second);
    g_Animations.erase(found);
    for (Animation* animation : animations)
        delete animation;
}

void Think()
{
    for (auto& [control, animations] : g_Animations) {
        for (auto it = animations.begin(); it != animations.end();) {
            Animation* animation = *it;
            animation->Think();
            if (animation->Finished()) {
                // erase returns the next position, so the loop never steps from a removed node.
                it = animations.erase(it);
                delete animation;
            } else {
                ++it;
            }
        }
    }
}

TimedAnimation::TimedAnimation(float length, float delay, float ease)
{
    const float now = Platform::GetTimeInSeconds();
    m_fStart = now + delay;
    m_fEnd = now + delay + length;
    m_fEase = ease;
}

void TimedAnimation::Think()
{
    if (m_bFinished)
        return;
    const float now = Platform::GetTimeInSeconds();
    if (now < m_fStart)
        return;
    if (!m_bStarted) {
        m_bStarted = true;
        OnStart();
    }
    // No length ends at once rather than dividing by zero.
    const float length = m_fEnd - m_fStart;
    // Clamping makes a late think land on exactly 1, the value that ends the animation. Halfway
    // with an ease of 2, delta 0.5 reaches Run as 0.25.
    const float delta = length > 0.0f ? std::clamp((now - m_fStart) / length, 0.0f, 1.0f) : 1.0f;
    Run(std::pow(delta, m_fEase));
    if (delta == 1.0f) {
        m_bFinished = true;
        OnFinish();
    }
}

namespace Size {

Change::Change(Setter set, int startSize, int change, float length, bool hide, float delay, float ease)
    : TimedAnimation(length, delay, ease), m_set(set), m_iStartSize(startSize), m_iDelta(change), m_bHide(hide)
{
}

void Change::OnStart() { (m_Control->*m_set)(m_iStartSize); }

// The cast drops the fraction towards zero: a change of −5 at 0.5 adds −2.
void Change::Run(float delta) { (m_Control->*m_set)(m_iStartSize + static_cast<int>(m_iDelta * delta)); }

void Change::OnFinish()
{
    (m_Control->*m_set)(m_iStartSize + m_iDelta);
    m_Control->SetHidden(m_bHide);
}

Width::Width(int startSize, int change, float length, bool hide, float delay, float ease)
    : Change(&Controls::Base::SetWidth, startSize, change, length, hide, delay, ease)
{
}

Height::Height(int startSize, int change, float length, bool hide, float delay, float ease)
    : Change(&Controls::Base::SetHeight, startSize, change, length, hide, delay, ease)
{
}

} // namespace Size

} // namespace Widgets::Anim
