/*
 * Converts between world points and places on a closed loop of segments. position() takes the
 * point into the node's space, measures it against the segments near the hint with
 * pointToSegment() and keeps the nearest; worldPosition() goes the other way, interpolating on a
 * segment and returning to world space. Feeding the last result back as the hint lets a short
 * search follow a moving point.
 */
#include "Tarnvale/gameplay/RaceTrack.h"

#include "core/Node.h"

#include <glm/geometric.hpp>
#include <limits>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(RaceTrack)

namespace {

// Brings an index into 0..n-1, negative ones too: k = -2 with n = 5 gives (-2 + 5) % 5 = 3. n must
// not be 0, hence the callers' early returns.
int wrapIndex(int k, int n) { return ((k % n) + n) % n; }

} // namespace

void RaceTrack::declareProperties(KRN::ComponentProperties<RaceTrack>& p)
{
    p.field("searchDistance", &RaceTrack::searchDistance, &Def::searchDistance);
    p.field("startIndex", &RaceTrack::startIndex, &Def::startIndex);
    p.field("maxZoomDistance", &RaceTrack::maxZoomDistance, &Def::maxZoomDistance);
}

void RaceTrack::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        m_path = {};
    else if (stage == KRN::InitStage::Created)
        m_path = owner()->getComponent<KRN::Path>();
}

// With a = (0, 0), b = (2, 0) and p = (5, 4), t is 10 / 4 = 2.5, past the end, and the distance is
// that to b, 5.
std::pair<float, float> RaceTrack::pointToSegment(KRN::V2f p, KRN::V2f a, KRN::V2f b)
{
    const KRN::V2f ab = b - a;
    const float length2 = glm::dot(ab, ab);
    // Two equal points make no segment: its place is its start.
    const float t = length2 > 0.0f ? glm::dot(p - a, ab) / length2 : 0.0f;
    if (t < 0.0f)
        return {t, glm::length(a - p)};
    if (t > 1.0f)
        return {t, glm::length(b - p)};
    return {t, glm::length(a + t * ab - p)};
}

int RaceTrack::size() const
{
    const KRN::Path* path = m_path.get();
    return path ? int(path->points.size()) : 0;
}

RaceTrack::Position RaceTrack::position(KRN::V2f worldPoint, Position hint, bool wholeTrack) const
{
    const KRN::Path* path = m_path.get();
    const int n = size();
    if (n == 0)
        return {};
    const int a = wholeTrack ? n / 2 : int(searchDistance);
    const KRN::V2f local = owner()->globalToLocal(worldPoint);
    Position result{a, 0.0f};
    float best = std::numeric_limits<float>::max();
    // A range wider than the loop visits some segments twice, as with n = 4 and a = 2; the strict
    // comparison below keeps the first.
    for (int k = hint.index - a; k <= hint.index + a; ++k) {
        const int i = wrapIndex(k, n);
        const auto [t, distance] = pointToSegment(local, path->points[i], path->points[wrapIndex(k + 1, n)]);
        if (distance < best) {
            best = distance;
            result = {i, t};
        }
    }
    return result;
}

KRN::V2f RaceTrack::worldPosition(Position position) const
{
    const KRN::Path* path = m_path.get();
    const int n = size();
    if (n == 0)
        return owner()->worldPosition();
    const KRN::V2f a = path->points[wrapIndex(position.index, n)];
    const KRN::V2f b = path->points[wrapIndex(position.index + 1, n)];
    return owner()->localToGlobal(a + position.t * (b - a));
}

KRN::V2f RaceTrack::startPoint() const
{
    const KRN::Path* path = m_path.get();
    if (size() == 0)
        return owner()->worldPosition();
    return owner()->localToGlobal(path->points[wrapIndex(startIndex, size())]);
}

} // namespace KorrinGames
