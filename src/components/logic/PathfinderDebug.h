#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "platform/window/InputCodes.h"

namespace KRN {

// For level designers: a right click with the left shift key held sends the
// node to the clicked world point through its router ("useRouter"), its
// navigation component ("useNavigate") or its Pathfinder ("findPathTo"),
// the first that takes it. The point is the editor's mouse position in the
// world, else the click converted through "camera1".
class PathfinderDebug : public Component {
    KRN_COMPONENT(PathfinderDebug, Component, 0)
public:
    struct Def : Component::Def {
        bool useRouter = true;
        bool useNavigate = true;
    };

    static void declareProperties(ComponentProperties<PathfinderDebug>& p)
    {
        p.field("useRouter", &PathfinderDebug::useRouter, &Def::useRouter);
        p.field("useNavigate", &PathfinderDebug::useNavigate, &Def::useNavigate);
    }

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum) {}

    void onMouseDown(unsigned x, unsigned y, Mouse::Button button);
    // The world point of a click at the pixel (x, y), counted from the lower left.
    static V2f clickPoint(unsigned x, unsigned y);

    bool useRouter = true;
    bool useNavigate = true;

private:
    bool m_listening = false;
};

} // namespace KRN
