#pragma once

// Small pieces the game's movement behaviours share: their random draws,
// their one re-armed timer task, and way-point lists held by handle.

#include "base/Symbol.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace KRN {
class WayPoint;
}

namespace KorrinGames {

// rand() / 2147483647 in double precision: both ends can come up.
inline double behaviourUniform() { return double(std::rand()) / 2147483647.0; }

// a + (b - a) * u worked in double from the float ends; x above y works the same.
inline float behaviourValue(KRN::V2f range, double u)
{
    const double a = range.x, b = range.y;
    return float(a + (b - a) * u);
}
inline float behaviourDraw(KRN::V2f range) { return behaviourValue(range, behaviourUniform()); }

// Counter-clockwise for positive radians.
inline KRN::V2f behaviourTurned(KRN::V2f d, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    return KRN::V2f(d.x * c - d.y * s, d.x * s + d.y * c);
}

// One Task0 a behaviour keeps for its whole life: made on first use (the
// task pool may not be ready when the component is allocated), re-armed
// with a delay, cancelled on state exit and killed in deInit.
class BehaviourTimer {
public:
    template <auto Method, class C>
    void bind(C* object)
    {
        m_object = object;
        m_make = [](void* o) { return KRN::createTask<Method>(static_cast<C*>(o)); };
    }
    // Not killed when done, not repeating.
    void schedule(float seconds);
    void cancel();
    void free();
    // Scheduled and not yet run.
    bool pending() const;

private:
    KRN::PoolHandle task();

    void* m_object = nullptr;
    KRN::PoolHandle (*m_make)(void*) = nullptr;
    KRN::PoolHandle m_task;
};

// Appends every active way point of the group (empty: those without any group).
void appendWayPoints(std::vector<KRN::PoolHandle>& list, KRN::Symbol group);
// The live way points of the list; gone ones leave it.
std::vector<KRN::WayPoint*> liveWayPoints(std::vector<KRN::PoolHandle>& list);
// The way point of a handle, or null when it is gone or has no node.
KRN::WayPoint* liveWayPoint(KRN::PoolHandle handle);

} // namespace KorrinGames
