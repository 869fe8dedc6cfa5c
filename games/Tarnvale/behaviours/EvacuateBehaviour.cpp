/*
 * Searches around the creature for a point to escape to and hands it to Navigate. onEnterState
 * starts the search at startDistance, and update() tries directions until one passes both the path
 * finder and a ray test, or the circle is used up and the next tick goes on with a wider one. Once
 * a point is found, update() does nothing until the state is entered again. m_candidateIndex
 * outlives the state, so a new entry continues with the next direction.
 */
#include "Tarnvale/behaviours/EvacuateBehaviour.h"

#include "components/ai/Navigate.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Raycast.h"
#include "components/box2d/SoftCollision.h"
#include "components/logic/AStar.h"
#include "components/logic/Pathfinder.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <cmath>

namespace KorrinGames {

using namespace KRN;

KRN_REGISTER_COMPONENT(EvacuateBehaviour)

void EvacuateBehaviour::declareProperties(ComponentProperties<EvacuateBehaviour>& p)
{
    p.field("startDistance", &EvacuateBehaviour::startDistance, &Def::startDistance, "step=0.5 min=0 max=100");
    p.ro("foundTarget", &EvacuateBehaviour::foundTarget, " readonly=true ");
    p.field("distance", &EvacuateBehaviour::distance, &Def::distance);
    // Asked for a stage the class is not updated in: the search stays at every tick.
    p.setUpdateDelay(UpdateStage::TickPostPhysics, 0.016f);
}

void EvacuateBehaviour::init(void* data, InitStage::Enum stage)
{
    Behaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        startDistance = defaults.startDistance;
        distance = defaults.distance;
        m_foundTarget = false;
        m_candidateIndex = 0;
        m_navigate = m_pathfinder = PoolHandle();
    } else if (stage == InitStage::SceneLoaded && owner()) {
        m_navigate = handleOf(owner()->getComponent<Navigate>());
        m_pathfinder = handleOf(owner()->getComponent<Pathfinder>());
        m_candidateIndex = 0;
    }
}

Navigate* EvacuateBehaviour::navigate() const { return resolveComponent<Navigate>(m_navigate); }

Pathfinder* EvacuateBehaviour::pathfinder() const { return resolveComponent<Pathfinder>(m_pathfinder); }

void EvacuateBehaviour::onEnterState(void*)
{
    // Without either component the behaviour is not activated and no search starts.
    if (!hasNeeds({{"Navigate", navigate() != nullptr}, {"Pathfinder", pathfinder() != nullptr}}))
        return;
    setActive(true);
    distance = startDistance;
    m_foundTarget = false;
    // The sweep goes on after the direction last tried.
}

void EvacuateBehaviour::onExitState(void*)
{
    setActive(false);
    // Undoes the setUsePathFinder(false) made when a point was found.
    if (Navigate* nav = navigate())
        nav->resetUsePathFinder();
    m_foundTarget = false;
}

void EvacuateBehaviour::update(UpdateStage::Enum)
{
    Navigate* nav = navigate();
    const Pathfinder* finder = pathfinder();
    Node* self = owner();
    if (m_foundTarget || !nav || !finder || !self)
        return;
    // From a startDistance of 10 the circles are 10, 20 and so on up to 1000, which is still
    // searched; 1010 goes back to 10.
    if (distance > 1000.0f)
        distance = startDistance;
    const V2f here = self->position();
    // Without a fixture of its own the ray skips no group.
    const Box2dFixture* own = self->getComponent<Box2dFixture>();
    const u16 ownGroup = own ? u16(own->collisionGroup()) : u16(0);
    const u16 blocking = 2 | 32; // the game's categories "environment" and "dynamic"
    for (;;) {
        const unsigned n = ++m_candidateIndex;
        // Odd steps are positive and even ones negative: n = 1 gives 0.1, n = 2 gives -0.2. Only
        // an odd step can end the circle, so n = 32 (-3.2) is still tried and n = 33 (3.3) stops
        // it.
        const float angle = (n % 2 == 1 ? 0.1f : -0.1f) * float(n);
        if (angle > 3.14159265f) {
            m_candidateIndex = 0;
            distance += 10.0f;
            // Leaves the wider circle to the next tick, which bounds the work of one tick to a
            // single circle.
            return;
        }
        const V2f candidate = here + distance * V2f(std::sin(angle), std::cos(angle));
        if (!finder->isReachable(candidate, true, kEvacuationThreshold))
            continue;
        const RaycastCallback hit = Raycast::cast(here, candidate, false, blocking, ownGroup);
        // A hit blocks the candidate unless the fixture's node has a SoftCollision; a fixture
        // without a node blocks as well.
        if (hit.fixture && !(hit.fixture->owner() && hit.fixture->owner()->getComponent<SoftCollision>()))
            continue;
        // The ray has checked the straight line, so navigation is told to take it without the path
        // finder.
        nav->setUsePathFinder(false);
        nav->setTarget(candidate);
        m_foundTarget = true;
        return;
    }
}

} // namespace KorrinGames
