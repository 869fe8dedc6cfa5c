#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

class Camera2D;

// An aim from the node towards the mouse in screen pixels ("direction"):
// the mouse's offset from the node on the screen or, with "relative", the
// sum of the mouse's movements; at most "maxDistance" long when that is
// above 0. While the game is paused the aim keeps its value. With "visible"
// a red line shows it.
//
// Screen conversions go through the default camera "camera1". Without it
// the offset from the node cannot be measured: the absolute aim is left as
// it is, and both target points read the node's world position. Relative
// aiming needs no camera and goes on.
class MouseDirection : public Component {
    KRN_COMPONENT(MouseDirection, Component, UpdateStage::FrameLogic | UpdateStage::FrameDraw)
public:
    struct Def : Component::Def {
        bool relative = false;
        bool visible = false;
        float maxDistance = 0.0f;
        V2f direction{0.0f, 0.0f};
    };

    static void declareProperties(ComponentProperties<MouseDirection>& p);
    // FrameDraw draws; any other stage aims.
    void update(UpdateStage::Enum stage);

    // The aimed-at point in world coordinates.
    V2f targetPosition() const;
    // The same point in the coordinates of the pixel-exact interface layers.
    V2f targetPositionUI() const;

    bool relative = false;
    bool visible = false;
    float maxDistance = 0.0f;
    V2f direction{0.0f, 0.0f};

private:
    void aim();
    V2f nodeWorldPosition() const;
};

} // namespace KRN
