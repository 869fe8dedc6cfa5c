#pragma once

#include "componentsystem/ComponentClass.h"
#include "components/box2d/b2Polygon.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Path;
}

namespace KorrinGames {

// Draws a box of the given size centred on its node, under the node's world
// transform, every frame through the debug primitives: a stand-in picture
// for nodes that have no sprite yet, so level data can be seen moving. A
// node with a Path shows the path instead (filled: its convex pieces). A
// round outline is a circle of diameter size.x with a spoke along the
// node's x axis, so turning shows.
class DebugOutline : public KRN::Component {
    KRN_COMPONENT(DebugOutline, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f size{1.0f, 1.0f}; // world units, before the node's scale
        KRN::Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        bool filled = true;
        bool round = false;
    };

    static void declareProperties(KRN::ComponentProperties<DebugOutline>& p);
    void update(KRN::UpdateStage::Enum stage);

    KRN::V2f size{1.0f, 1.0f};
    KRN::Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
    bool filled = true;
    bool round = false;

private:
    void drawPath(const KRN::Path& path);

    // The pieces of the path's points as last seen, decomposed only when the
    // points change.
    std::vector<KRN::V2f> m_piecesOf;
    std::vector<KRN::b2Polygon> m_pieces;
};

} // namespace KorrinGames
