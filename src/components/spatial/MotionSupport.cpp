/*
 * Moves a node by writing its body's model position when a body is found, otherwise by writing and
 * marking the node itself.
 */
#include "components/spatial/MotionSupport.h"

#include "components/box2d/ControllerSupport.h"

namespace KRN::Motion {

void placeNode(Node* node, V2f position)
{
    if (node->isPhysical()) {
        if (Box2dBody* body = Controllers::body(Controllers::bodyOf(node))) {
            body->setModelPosition(position);
            return;
        }
    }
    node->setPosition(position);
    markMoved(node);
}

} // namespace KRN::Motion
