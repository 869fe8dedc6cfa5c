#pragma once

#include "components/geometry/Path.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <utility>

namespace KorrinGames {

// A closed loop through the points of the Path on its node: where a world
// point lies along it. Segment i runs from point i to point i + 1, the last
// one back to point 0. A search looks only at the segments within
// searchDistance of a hint, so its cost does not grow with the loop.
// maxZoomDistance is a setting for others to read.
//
// Without points a place is (0, 0), and the world places are the node's.
class RaceTrack : public KRN::Component {
    KRN_COMPONENT(RaceTrack, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        u16 searchDistance = 5; // segments before and after the hint
        u16 startIndex = 0;
        float maxZoomDistance = 100.0f;
    };
    // A place on the loop: the segment and the parameter along it, 0 at its
    // start, 1 at its end, beyond either at a corner.
    struct Position {
        i32 index = 0;
        float t = 0.0f;
    };

    static void declareProperties(KRN::ComponentProperties<RaceTrack>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    // (t, distance) of p against the segment a-b, t unclamped; the distance
    // is to the nearer end outside 0..1.
    static std::pair<float, float> pointToSegment(KRN::V2f p, KRN::V2f a, KRN::V2f b);
    // The nearest place among the 2a + 1 segments around the hint (a is
    // searchDistance, or half the points with wholeTrack); the first of
    // equally near ones wins.
    Position position(KRN::V2f worldPoint, Position hint, bool wholeTrack) const;
    KRN::V2f worldPosition(Position position) const;
    KRN::V2f startPoint() const;
    int size() const;
    KRN::Path* path() const { return m_path.get(); }

    u16 searchDistance = 5;
    u16 startIndex = 0;
    float maxZoomDistance = 100.0f;

private:
    KRN::ComponentRef<KRN::Path> m_path;
};

} // namespace KorrinGames
