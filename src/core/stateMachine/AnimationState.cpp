/*
 * Files each redirection under its source, reordering the arguments to match the pair.
 */
#include "core/stateMachine/AnimationState.h"

namespace KRN {

void AnimationState::redirectAnimation(AnimationState* shown, AnimationState* assumedPrevious, AnimationState* source)
{
    m_redirects.emplace(source, Redirect(assumedPrevious, shown));
}

} // namespace KRN
