#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KorrinGames {

// An obstacle only a ram breaks. Grabbable objects whose first fixture
// overlaps the obstacle's first fixture when the level starts are held
// static. The first contact with a body carrying a Ram decides for good: an
// impact (normal impulse over the ram's mass) of at least "minImpact" takes
// the obstacle's body out of the world at the next TickLogic update and
// frees the held objects with the impulse (s, s), s = the signed impact
// (negative for a ram moving left) times "impactMultiplyer"; a softer hit
// leaves the obstacle whole. The body must send post-solve events (data).
//
// Body types and activity change only outside the physics step, so the
// crush waits for the update. Held objects are kept by handle: one destroyed
// before the crush is skipped.
class Crushable : public KRN::Component {
    KRN_COMPONENT(Crushable, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float minImpact = 10.0f;
        float impactMultiplyer = 5.0f;
    };

    static void declareProperties(KRN::ComponentProperties<Crushable>& p);
    // Created: listens to the post-solve events. SceneLoaded: the body.
    // LevelStarted: holds the overlapping grabbable objects and rests.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void onCollision(void* contact);
    // The crush: runs once, in the tick after a hard enough ram hit.
    void update(KRN::UpdateStage::Enum stage);

    const std::vector<KRN::PoolHandle>& heldObjects() const { return m_held; }
    bool listening() const { return m_listening; }
    float signedImpact() const { return m_signedImpact; }

private:
    void holdObjects();
    void stopListening();

    float m_minImpact = 10.0f;
    float m_impactMultiplyer = 5.0f;
    KRN::PoolHandle m_body;
    std::vector<KRN::PoolHandle> m_held;
    float m_signedImpact = 0.0f;
    bool m_listening = false;
};

} // namespace KorrinGames
