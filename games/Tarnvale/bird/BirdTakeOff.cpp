/*
 * Turns a take-off along walls nearby, tells whether a later direction adds a side to the
 * push-off, and ends the return to the ground.
 */
#include "Tarnvale/bird/BirdTakeOff.h"

#include "Tarnvale/bird/BirdFaces.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "components/box2d/Box2dBody.h"

#include <glm/geometric.hpp>

using namespace KRN;

namespace KorrinGames {

V2f BirdTakeOff::lift(const Box2dBody& body, V2f d)
{
    if (!body.body() || d == V2f(0.0f, 0.0f))
        return d;
    BirdFaces::Face near[BirdFaces::MaxFaces];
    V2f faces[BirdFaces::MaxFaces];
    const int count = BirdFaces::collect(body.body(), BirdFaces::TakeOffReach, near);
    for (int i = 0; i < count; ++i)
        faces[i] = near[i].normal;
    V2f along = d;
    BirdFlyingMovement::guideAlong(faces, count, glm::length(d), along);
    return along;
}

bool BirdTakeOff::addsSide(V2f d) const
{
    const V2f before = m_pushOff.direction;
    return d.x != 0.0f && (before.x == 0.0f || (d.x > 0.0f) != (before.x > 0.0f));
}

void BirdTakeOff::touch(bool touching, unsigned tick)
{
    // With TakeBackTicks at 36 the return ends once more than 72 ticks have passed, touched or
    // not; the unsigned difference survives a counter wrap.
    if (touching || tick - m_pushOff.tick > 2 * TakeBackTicks)
        m_returning = false;
}

} // namespace KorrinGames
