/*
 * Helpers for bird components that depend on siblings: one switches a component off when a sibling
 * is missing, the other lets a bool property drive the brain between two states.
 */
#include "Tarnvale/creatures/bird/AiSiblings.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/stateMachine/Transition.h"
#include "core/Node.h"

#include <string>

namespace KorrinGames {

bool requireSiblings(KRN::Component* c, std::initializer_list<RequiredSibling> siblings)
{
    for (const RequiredSibling& s : siblings)
        if (!s.handle) {
            c->setActive(false);
            return false;
        }
    return true;
}

// Both transitions watch the same property with opposite expected values, so they cannot hold
// together. The brain and its two states must exist already, since they are used here without a
// check.
void coupleToAccomplishment(CreatureBrain* brain, KRN::Component* c, const char* propertyName)
{
    KRN::PropertyBase* property = KRN::ComponentManager::getComponentProperty(c->className(), propertyName);
    auto* accomplished = new KRN::PropertyTransition(brain->accomplishedState());
    accomplished->addComponentProperty(property, true, c);
    brain->alarmState()->addTransition(accomplished);
    auto* back = new KRN::PropertyTransition(brain->alarmState());
    back->addComponentProperty(property, false, c);
    brain->accomplishedState()->addTransition(back);
}

} // namespace KorrinGames
