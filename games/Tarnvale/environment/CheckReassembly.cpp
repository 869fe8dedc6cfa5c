/*
 * Works in stages marked by m_broken and m_separated: the break handler records the pieces, update
 * waits until one of them has been pulled away, and from then on it recounts the pieces in place
 * every frame. The order of m_pieces carries the logic, because each piece is measured against the
 * one before it. A full count ends the work.
 */
#include "Tarnvale/environment/CheckReassembly.h"

#include "Tarnvale/environment/Reassembly.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/BreakOnCollision.h"
#include "components/flow/Spawner.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <algorithm>

using namespace KRN;

namespace KorrinGames {

void CheckReassembly::declareProperties(ComponentProperties<CheckReassembly>& p)
{
    p.accessor("positionTolerance", &CheckReassembly::positionTolerance, &CheckReassembly::setTolerance,
               &Def::positionTolerance);
    p.field("rotationTolerance", &CheckReassembly::rotationTolerance, &Def::rotationTolerance,
            "step=0.1 min=0 max=6.283");
}

void CheckReassembly::setTolerance(V2f tolerance)
{
    m_positionTolerance = tolerance;
    m_separationThreshold = 1.1f * tolerance;
}

void CheckReassembly::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    m_broken = m_separated = false;
    m_assembledCount = 0;
    // Derived again here, so the two limits agree even if the tolerance was not set through
    // setTolerance.
    m_separationThreshold = 1.1f * m_positionTolerance;
    EventManager* events = the<EventManager>();
    Event* onBreakEvent = events->getEvent(owner(), "break");
    onBreakEvent->connectMethod<CheckReassembly, &CheckReassembly::onBreak>(this);
    events->addSubscriber(this, onBreakEvent);
}

void CheckReassembly::deInit()
{
    m_pieces.clear();
    Super::deInit();
}

void CheckReassembly::onBreak(void* payload)
{
    // One break per object: the first record stands.
    const auto* breaker = dynamic_cast<const BreakOnCollision*>(static_cast<Component*>(payload));
    // A payload that is some other component fails the cast and is ignored like a repeated break.
    if (m_broken || !breaker)
        return;
    struct Found {
        RelativeNode piece;
        float height;
    };
    std::vector<Found> found;
    for (PoolHandle handle : breaker->pieces()) {
        Node* node = NodeManager::getNode(handle);
        Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
        if (!body || !body->body())
            continue;
        RelativeNode piece;
        piece.body = body->handle;
        piece.rotation = node->rotation();
        found.push_back({piece, body->massCenter().y});
    }
    // The walk compares each piece with the one below: one piece is no puzzle.
    if (found.size() < 2)
        return;
    // Pieces of equal height keep the order in which the breaker lists them.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.height < b.height; });
    m_pieces.clear();
    for (const Found& f : found)
        m_pieces.push_back(f.piece);
    // The lowest piece has no neighbour below to be measured against. It counts as in place from
    // the start and so never sends "assemblePart".
    m_pieces.front().anchor = true;
    m_pieces.front().inPlace = true;
    for (size_t i = 1; i < m_pieces.size(); ++i) {
        const Box2dBody* below = resolveComponent<Box2dBody>(m_pieces[i - 1].body);
        const Box2dBody* own = resolveComponent<Box2dBody>(m_pieces[i].body);
        // With the lower centre at (0, 1) and this one at (0.5, 4), the offset is (-0.5, -3).
        m_pieces[i].offset = below->massCenter() - own->massCenter();
    }
    m_broken = true;
    m_separated = false;
    m_assembledCount = 0;
    setActive(true);
}

void CheckReassembly::update(UpdateStage::Enum)
{
    // The count stays full after completion, so this return is what keeps "assembled" from being
    // sent again.
    if (!m_broken || (m_separated && m_assembledCount >= m_pieces.size()))
        return;
    m_assembledCount = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        RelativeNode& piece = m_pieces[i];
        // A piece that is gone never counts.
        const Box2dBody* body = resolveComponent<Box2dBody>(piece.body);
        if (!body || !body->body() || !body->owner())
            continue;
        const bool turnedRight =
            Reassembly::rotationWithin(body->owner()->rotation(), piece.rotation, rotationTolerance);
        if (piece.anchor) {
            // The anchor may lie anywhere, as long as it sleeps at its recorded angle.
            if (m_separated && !body->awake() && turnedRight)
                ++m_assembledCount;
            continue;
        }
        const Box2dBody* below = resolveComponent<Box2dBody>(m_pieces[i - 1].body);
        // A missing piece therefore also keeps the one directly above it from counting.
        if (!below || !below->body())
            continue;
        // Only the relative place matters, so the object may be rebuilt elsewhere. With a recorded
        // offset of (-0.5, -3), centres now at (10, 1) below and (11, 4) here deviate by (-0.5,
        // 0).
        const V2f deviation = below->massCenter() - body->massCenter() - piece.offset;
        if (!m_separated) {
            // Waiting until the pieces have really been pulled apart.
            if (body->awake() && !Reassembly::offsetWithin(deviation, m_separationThreshold)) {
                // One piece pulled away is enough. The count is still 0 here, so counting begins
                // with the next update.
                m_separated = true;
                break;
            }
            continue;
        }
        if (!Reassembly::offsetWithin(deviation, m_positionTolerance) || !turnedRight) {
            // Cleared so that coming to rest in place again sends "assemblePart" once more.
            piece.inPlace = false;
            continue;
        }
        if (body->awake())
            continue; // still held or moving: neither counted nor changed
        ++m_assembledCount;
        if (!piece.inPlace) {
            piece.inPlace = true;
            the<EventManager>()->emitNodeEvent(owner(), "assemblePart", this);
        }
    }
    if (!m_separated || m_assembledCount < m_pieces.size())
        return;
    const Box2dBody* top = resolveComponent<Box2dBody>(m_pieces.back().body);
    auto* spawner = static_cast<Spawner*>(owner()->getComponentByType(
        Spawner::_info.type, false, Symbolize("assembledSliverSpawner"), false, false));
    // The spawner is active just for this one spawn. Without it, or without the top body, the
    // reward is skipped but "assembled" is still sent.
    if (spawner && top) {
        spawner->setActive(true);
        spawner->spawn(top->massCenter());
        spawner->setActive(false);
    }
    the<EventManager>()->emitNodeEvent(owner(), "assembled", this);
}

KRN_REGISTER_COMPONENT(CheckReassembly)

} // namespace KorrinGames
