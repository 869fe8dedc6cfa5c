#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Removes its node when something strikes it hard enough: the first contact
// point's normal impulse over the striker's mass at least
// "collisionStrength" (a massless striker always counts). With
// "stunOnDestruction" a striker carrying a Health first receives
// "stunByEnvironment" with the contact's world normal (Box2D's orientation,
// from fixture A to B). It reacts once and queues its node for the next
// node-manager update, a root node only: on a child it just stops
// listening. The body must send post-solve events (data).
class DestroyedByCollision : public KRN::Component {
    KRN_COMPONENT(DestroyedByCollision, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float collisionStrength = 1500.0f;
        bool stunOnDestruction = false;
    };

    static void declareProperties(KRN::ComponentProperties<DestroyedByCollision>& p);
    // Created: listens to the node's post-solve events.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onCollision(void* contact);

    bool listening() const { return m_listening; }

private:
    float m_collisionStrength = 1500.0f;
    bool m_stunOnDestruction = false;
    bool m_listening = false;
};

} // namespace KorrinGames
