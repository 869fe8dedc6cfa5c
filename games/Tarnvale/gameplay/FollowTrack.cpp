/*
 * Pushes a physics body round a closed loop of path points. init finds the path node's Path and
 * RaceTrack and the body on its own node; update then asks the track for the nearest place, pulls
 * the body towards it and drives it on to the next corner. The place found is kept in m_current
 * and handed back to the track in the next tick, so the search carries on from where the body was.
 */
#include "Tarnvale/gameplay/FollowTrack.h"

#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "graphics/Primitives.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FollowTrack)

void FollowTrack::declareProperties(KRN::ComponentProperties<FollowTrack>& p)
{
    p.field("pathNodeName", &FollowTrack::pathNodeName, &Def::pathNodeName);
    p.field("speed", &FollowTrack::speed, &Def::speed, "step=0.1 min=0.1 max=25");
    p.field("directionalStrength", &FollowTrack::directionalStrength, &Def::directionalStrength,
            "step=0.1 min=0 max=5");
    p.field("clockwise", &FollowTrack::clockwise, &Def::clockwise);
    p.field("orient", &FollowTrack::orient, &Def::orient);
    p.field("rotationSpeed", &FollowTrack::rotationSpeed, &Def::rotationSpeed, "step=1 min=0");
    p.field("rotationInertia", &FollowTrack::rotationInertia, &Def::rotationInertia, "step=0.05 min=0 max=1");
    p.ro("lastSpeed", &FollowTrack::lastSpeed);
}

void FollowTrack::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_path = {};
        m_track = {};
        m_body = {};
        m_pathNode = KRN::PoolHandle();
        m_current = {};
        m_target = m_lastSpeed = KRN::V2f(0.0f, 0.0f);
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // An empty name leaves path and track unset, and update then returns at once. A name that
        // finds no node clears them as well.
        if (!pathNodeName.empty()) {
            KRN::Node* pathNode = KRN::NodeManager::getNode(pathNodeName);
            m_pathNode = pathNode ? pathNode->handle : KRN::PoolHandle();
            m_path = pathNode ? pathNode->getComponent<KRN::Path>() : nullptr;
            m_current = {};
            m_track = pathNode ? pathNode->getComponent<RaceTrack>() : nullptr;
        }
        m_body = owner()->getComponent<KRN::Box2dBody>();
        if (!m_body.get())
            KRN::Notices::notify(KRN::WarnLevel::Warning, "no Box2dBody on its node; it does not move", this);
    }
}

void FollowTrack::update(KRN::UpdateStage::Enum)
{
    KRN::Path* path = m_path.get();
    RaceTrack* track = m_track.get();
    KRN::Node* pathNode = KRN::NodeManager::getNode(m_pathNode);
    KRN::Box2dBody* body = m_body.get();
    if (!path || !track || !pathNode || !body || path->points.empty())
        return;
    KRN::Node* node = owner();
    const KRN::M23f& world = node->transformation();
    const RaceTrack::Position pos = track->position(KRN::V2f(world[2]), m_current, false);
    if (pos.t < 1e-6f)
        return;
    // Set before the distance checks below, so a tick that ends there has moved m_target but left
    // m_lastSpeed as it was.
    m_target = track->worldPosition(pos);
    const KRN::V2f toTrack = m_target - node->position();
    const int n = int(path->points.size());
    // The points are in the path node's space. The loop closes here: with 4 points, index 3 is
    // followed by point 0.
    const KRN::V2f next = pathNode->localToGlobal(path->points[pos.index + 1 >= n ? 0 : pos.index + 1]);
    const KRN::V2f toNext = next - node->position();
    const float trackDistance2 = glm::dot(toTrack, toTrack);
    const float nextDistance2 = glm::dot(toNext, toNext);
    // Both lengths are divided by further down, so a near-zero one has to end the tick here.
    if (trackDistance2 < 1e-6f || nextDistance2 < 1e-6f)
        return;
    const float trackDistance = std::sqrt(trackDistance2);
    // The pull fades out close to the loop: with a strength of 0.1, a distance of 5 gives 0.1 and
    // a distance of 0.04 gives 0.04.
    body->applyForceAtCenter(toTrack / trackDistance * std::min(directionalStrength, trackDistance), true);
    const KRN::V2f dir = toNext / std::sqrt(nextDistance2);
    body->applyForceAtCenter(dir * speed, true);
    // At speed 10, strength 0.1 and a velocity of 4 along dir, the gap of 6 gives 0.6 per unit of
    // mass. A strength above 1 corrects by more than the gap.
    body->applyImpulseAtCenter((dir * speed - body->velocity()) * directionalStrength, true);

    const KRN::M23f identity(1.0f);
    // Markers for watching the steering: yellow on the loop, magenta on the next corner.
    KRN::Primitives::drawCaret(m_target, KRN::V2f(1.0f, 1.0f), identity, KRN::V4f(1.0f, 1.0f, 0.0f, 1.0f));
    KRN::Primitives::drawCaret(next, KRN::V2f(1.0f, 1.0f), identity, KRN::V4f(1.0f, 0.0f, 1.0f, 1.0f));
    m_lastSpeed = toTrack * speed;
    // Replaced only on a change of segment, so its t stays that of the first tick on the segment.
    if (pos.index != m_current.index)
        m_current = pos;
}

} // namespace KorrinGames
