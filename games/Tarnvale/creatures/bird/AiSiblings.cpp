#include "Tarnvale/creatures/bird/AiSiblings.h"

#include "Tarnvale/creatures/CreatureBrain.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/stateMachine/Transition.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "platform/Logger.h"

#include <string>

namespace KorrinGames {

bool requireSiblings(KRN::Component* c, std::initializer_list<RequiredSibling> siblings, bool report)
{
    bool complete = true;
    for (const RequiredSibling& s : siblings) {
        if (s.handle)
            continue;
        complete = false;
        if (!report)
            continue;
        const std::string text = std::string("needs a ") + s.className + " on its node; it stays inactive";
        KRN_LOG("%s on '%s' %s", c->className().c_str(), c->owner() ? c->owner()->fullName().c_str() : "",
                text.c_str());
        KRN::Notices::notify(KRN::WarnLevel::Warning, text.c_str(), c);
    }
    if (!complete)
        c->setActive(false);
    return complete;
}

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
