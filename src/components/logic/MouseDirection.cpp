/*
 * Keeps an aim in screen pixels and turns it into points on demand. At the logic stage aim
 * refreshes the direction from the mouse and then limits its length; at FrameDraw the line is
 * drawn from the node to the target computed from that direction. The target points are not
 * stored: each read converts the node's present position, so they follow a moving node or camera
 * even while the aim stands still.
 */
#include "components/logic/MouseDirection.h"

#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"

#include <cmath>

namespace KRN {

namespace {

Camera2D* mouseDirectionCamera()
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->defaultCam() : nullptr;
}

} // namespace

void MouseDirection::declareProperties(ComponentProperties<MouseDirection>& p)
{
    p.field("relative", &MouseDirection::relative, &Def::relative);
    p.field("visible", &MouseDirection::visible, &Def::visible);
    p.field("maxDistance", &MouseDirection::maxDistance, &Def::maxDistance);
    p.field("direction", &MouseDirection::direction, &Def::direction).unsaved();
    p.ro("targetPosition", &MouseDirection::targetPosition);
    p.ro("targetPositionUI", &MouseDirection::targetPositionUI);
}

void MouseDirection::update(UpdateStage::Enum stage)
{
    if (stage != UpdateStage::FrameDraw) {
        aim();
        return;
    }
    if (visible && owner() && mouseDirectionCamera())
        Primitives::drawLine(nodeWorldPosition(), targetPosition(), V4f(1.0f, 0.0f, 0.0f, 1.0f));
}

void MouseDirection::aim()
{
    if (Singleton<GameClock>::exists() && Singleton<GameClock>::instance()->paused())
        return;
    if (!owner() || !Singleton<InputManager>::exists())
        return;
    const InputManager* input = Singleton<InputManager>::instance();
    if (relative) {
        // The sum builds on the limited value of the frame before, so movement past the limit is
        // lost: at (100, 0) with a limit of 100, 50 to the right changes nothing, and 10 back to
        // the left gives 90 at once.
        const V2i moved = input->mouseDelta();
        direction += V2f(float(moved.x), float(moved.y));
    } else if (const Camera2D* camera = mouseDirectionCamera()) {
        const V2i mouse = input->mousePosition();
        direction = V2f(float(mouse.x), float(mouse.y)) - camera->worldToScreen(nodeWorldPosition());
    }
    const float lengthSquared = direction.x * direction.x + direction.y * direction.y;
    // Scales both axes alike, so the angle stays: (30, 40) with a limit of 10 has the squared
    // length 2500, above 100, and the factor 10 / 50 makes it (6, 8). A zero vector never passes
    // the test, so the division is not reached with length 0.
    if (maxDistance > 0.0f && lengthSquared > maxDistance * maxDistance)
        direction *= maxDistance / std::sqrt(lengthSquared);
}

V2f MouseDirection::nodeWorldPosition() const
{
    if (!owner())
        return V2f(0.0f, 0.0f);
    // The third row of the 2D transformation holds the translation.
    const M23f& world = owner()->transformation();
    return V2f(world[2][0], world[2][1]);
}

V2f MouseDirection::targetPosition() const
{
    const V2f node = nodeWorldPosition();
    const Camera2D* camera = mouseDirectionCamera();
    // The direction is in pixels, so it is added in screen space and the sum converted back; added
    // to the world position directly, it would ignore the camera's scale.
    return camera ? camera->screenToWorld(camera->worldToScreen(node) + direction) : node;
}

V2f MouseDirection::targetPositionUI() const
{
    const V2f node = nodeWorldPosition();
    const Camera2D* camera = mouseDirectionCamera();
    return camera ? camera->worldToPixelExact(node) + direction : node;
}

KRN_REGISTER_COMPONENT(MouseDirection)

} // namespace KRN
