#pragma once

#include "math/Types.h"

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

class BirdCollision;
class BirdStateMachine;
class BirdTakeOff;

// The two rules by which the ground takes a flying walker back to
// "landed", judged each tick in flight; the machine tries them last of
// every flight state's ways, so no flap, fold, grab or hit is lost to them.
namespace BirdLanding {

enum class Rule { None, TakeBack, StalledFlight };

// The rule that lands the bird this tick for the pilot's direction d, if
// one does. The take-back: a player's second key lands frames after the
// first, so Up pressed first takes off at once; the side key added to it
// within TakeBackTicks turns that take-off into the walk the pair asks
// for. The stalled flight: a flight at a stop on ground it could walk, or
// pushing into it (into a corner, up a steep slope, a flap into the ground
// or a steep face), walks rather than grinds there; not while a take-off
// is under way, nor before a flap asked for is given.
Rule judge(const BirdTakeOff& takeOff, const BirdStateMachine& machine, const BirdCollision& probe,
           const KRN::Box2dBody& body, KRN::V2f d, unsigned tick, float walkSpeed);

} // namespace BirdLanding

} // namespace KorrinGames
