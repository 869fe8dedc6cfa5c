#pragma once

#include "core/stateMachine/State.h"

#include <map>
#include <utility>
#include <vector>

namespace KRN {

// A state of an animation state machine. Besides what a State does it keeps
// redirections for the animation controller: entered from a source state
// (or from a state inside it), the controller plays the animations of
// another state, as if that one had been entered from an assumed previous
// state. A redirection without a source applies to every entry that no
// other redirection of the state matched.
class AnimationState : public State {
public:
    using State::State;

    // The assumed previous state and the shown state.
    using Redirect = std::pair<AnimationState*, AnimationState*>;

    // Adds the entry keyed by source with the pair (assumedPrevious, shown);
    // entries under one key keep the order in which they were added.
    void redirectAnimation(AnimationState* shown, AnimationState* assumedPrevious, AnimationState* source);
    const std::multimap<const State*, Redirect>& redirects() const { return m_redirects; }

    // The states (by name, inner states included) from which this state's
    // animations may be played; empty: from any.
    void addPlayFrom(Symbol name) { m_playFrom.push_back(name); }
    const std::vector<Symbol>& playFrom() const { return m_playFrom; }

private:
    std::multimap<const State*, Redirect> m_redirects;
    std::vector<Symbol> m_playFrom;
};

} // namespace KRN
