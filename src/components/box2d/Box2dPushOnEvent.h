#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Gives its node's body one impulse at a point of the body (its own frame)
// whenever a named node event arrives or the callback "push" is called,
// active or not. "event" is subscribed at SceneLoaded; writing it later
// changes only the stored name.
class Box2dPushOnEvent : public Component {
    KRN_COMPONENT(Box2dPushOnEvent, Component, 0)
public:
    struct Def : Component::Def {
        Symbol event; // relative to the node, with the event manager's prefixes
        V2f velocity{0.0f, 0.0f};
        bool massIndependent = false;
        V2f localPosition{0.0f, 0.0f};
    };

    static void declareProperties(ComponentProperties<Box2dPushOnEvent>& p);
    void init(void* data, InitStage::Enum stage) override;

    void push();
    void onEvent(void* payload);
    // Moves the subscription to the event of that name (once Created).
    void setEvent(Symbol name);

private:
    Symbol m_event;
    V2f m_velocity{0.0f, 0.0f};
    bool m_massIndependent = false;
    V2f m_localPosition{0.0f, 0.0f};
    EventHandle m_subscribed; // the event connected to
    PoolHandle m_body;
};

} // namespace KRN
