/*
 * Filters a force field's stay events: an intruder reaches the base class's push only when it is
 * its own connected root and no Grabable in its whole hierarchy is held.
 */
#include "Tarnvale/environment/LevelTransitionPusher.h"

#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/Box2dUtils.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(LevelTransitionPusher)

namespace {

bool pusherHeldBelow(KRN::Node* node)
{
    for (KRN::Component* c : node->components())
        if (c->type() == Grabable::_info.type && static_cast<Grabable*>(c)->isGrabbed())
            return true;
    for (KRN::Node* child : node->children())
        if (pusherHeldBelow(child))
            return true;
    return false;
}

} // namespace

bool LevelTransitionPusher::hierarchyHeld(KRN::Node* node)
{
    // The search starts from the topmost ancestor, so a held parent or sibling also blocks the
    // push.
    KRN::Node* top = node;
    while (top->parent())
        top = top->parent();
    return pusherHeldBelow(top);
}

void LevelTransitionPusher::onStay(void* intruder)
{
    auto* node = static_cast<KRN::Node*>(intruder);
    if (!node || KRN::Box2dUtils::getConnectedRoot(node) != node || hierarchyHeld(node))
        return;
    KRN::ForceField::onStay(intruder);
}

} // namespace KorrinGames
