#include "Tarnvale/bird/BirdLanding.h"

#include "Tarnvale/bird/BirdCollision.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/BirdTakeOff.h"
#include "components/box2d/Box2dBody.h"

#include <glm/geometric.hpp>

using namespace KRN;

namespace KorrinGames::BirdLanding {

Rule judge(const BirdTakeOff& takeOff, const BirdStateMachine& machine, const BirdCollision& probe,
           const Box2dBody& body, V2f d, unsigned tick, float walkSpeed)
{
    static const FixedSymbol flight = FixedSymbolize("activeFlight"), buildup = FixedSymbolize("buildupFlap");
    if (d == V2f(0.0f, 0.0f) || !machine.isInState(flight))
        return Rule::None;
    BirdCollision::Footing ground;
    if (takeOff.lately(tick)) {
        // Only a side key the push-off lacked turns it into a walk, and
        // not the side that leads down and off the ground: Up, then the
        // side the ground rises to; with the ground below to return to and
        // no take-off from it as the machine judges it, or it would leave
        // again at once. A flap, fold or grab pressed with the side comes
        // in the same frame and wins: the machine tries this rule last.
        if (d.y > 0.0f && takeOff.addsSide(d) && !BirdCollision::pushesOff(d, takeOff.leftNormal()) &&
            probe.groundBelow(&ground) && !BirdCollision::pushesOff(d, probe.groundNormal()))
            return Rule::TakeBack;
        // Still steered off the ground it left: a take-off under way.
        if (BirdCollision::pushesOff(d, takeOff.leftNormal()))
            return Rule::None;
    }
    // A flap asked for is given before the ground takes the bird.
    if (machine.currentStateName() == buildup)
        return Rule::None;
    // On ground it touches, slower over it than a walk, or pushing into it
    // (a flap into a steep face): walking it carries the bird on.
    if (probe.footing(&ground) && !BirdCollision::pushesOff(d, ground.normal) &&
        (glm::length(body.velocity() - ground.velocity) <= walkSpeed || probe.pushesInto(d, ground.normal)))
        return Rule::StalledFlight;
    return Rule::None;
}

} // namespace KorrinGames::BirdLanding
