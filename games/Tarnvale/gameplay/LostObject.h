#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KorrinGames {

// Marks an object a Seeker may take back, and says when it is ready to be:
// left alone ("mustNotBeGrabbed"), slow ("minSpeed", negative for no
// limit), asleep ("sleepNeeded") and its brain in one of "statesNeeded"
// (empty for any). A condition on a component the node lacks holds, so with
// its defaults the object is always ready. No update, no events.
class LostObject : public KRN::Component {
    KRN_COMPONENT(LostObject, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        bool sleepNeeded = false;
        std::vector<KRN::Symbol> statesNeeded;
        float minSpeed = -1.0f; // world units per second
        bool mustNotBeGrabbed = false;
    };

    static void declareProperties(KRN::ComponentProperties<LostObject>& p);

    bool readyToReturn() const;

private:
    bool m_sleepNeeded = false;
    std::vector<KRN::Symbol> m_statesNeeded;
    float m_minSpeed = -1.0f;
    bool m_mustNotBeGrabbed = false;
};

} // namespace KorrinGames
