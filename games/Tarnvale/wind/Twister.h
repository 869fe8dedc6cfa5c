#pragma once

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <vector>

namespace KorrinGames {

// A whirlwind that holds one body at a time. The node's trigger sends
// "onEnter"; the entering node's body is caught ("whirl" on that node,
// payload: this), swung round the twister's position for a time drawn from
// twistDurationRange and flung out along the tangent, harder the more the
// tangent points up. "recover" reaches the released node a second later.
// The caught node also hears "heldByForce" once it is held and
// "letGoByForce" as soon as the hold ends, however it ends (see ForceHold).
//
// The pull each TickLogic tick acts as an acceleration: the inward
// direction turned counter-clockwise by an angle, angle and strength going
// from the near to the far end of distanceRange; near the centre it points
// almost inward, far out almost across, so the body circles clockwise
// (its polar angle about the centre falls).
//
// The component is active only while it holds a body, or while it has
// particle systems (exact class, on its node or below, collected at
// SceneLoaded) and was told to be; catching does not depend on it.
//
// The caught body is held by handle: a body destroyed mid-hold ends the hold
// with nothing applied and no "recover". A node without a body, or a bird
// whose state machine is in "stunned", passes through. Free again after a
// hold's time, it catches what came in meanwhile and is still inside its
// trigger (not the body it lets go of).
class Twister : public KRN::Component {
    KRN_COMPONENT(Twister, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f twistDurationRange{1.0f, 1.0f}; // seconds, x min, y max
        KRN::V2f distanceRange{0.5f, 7.0f};      // world units, x near, y far
        KRN::V2f twistAngleRange{20.0f, 70.0f};  // degrees off inward, near and far
        KRN::V2f twistForceRange{100.0f, 300.0f}; // per unit mass, near and far
        float damping = 2.0f;                    // linear and angular, while held
        float spitOutForce = 20.0f;              // velocity change flinging straight up
    };

    static void declareProperties(KRN::ComponentProperties<Twister>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    // Cancels the release; a body still held gets its dampings and gravity
    // scale back, without impulse or "recover".
    void deInit() override;
    // Switching off while holding releases at once; otherwise on only when
    // holding or with particle systems.
    void setActive(bool active) override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnter(void* node);
    void spitOut();

    bool holding() const { return m_holding; }
    // The node told "whirl" whose body it holds now.
    bool holds(const KRN::Node* node) const;
    KRN::Box2dBody* body() const { return m_body.get(); }
    KRN::PoolHandle spitOutTask() const { return m_spitOutTask; }
    std::size_t particleSystemCount() const;

    KRN::V2f twistDurationRange{1.0f, 1.0f};
    KRN::V2f twistAngleRange{20.0f, 70.0f};
    KRN::V2f twistForceRange{100.0f, 300.0f};
    KRN::V2f distanceRange{0.5f, 7.0f};
    float damping = 2.0f;
    float spitOutForce = 20.0f;

private:
    // The held body, or null; a hold whose body is gone ends here.
    KRN::Box2dBody* heldBody();
    void endHold();
    // Catches the node's body unless it has none or is a stunned bird.
    bool catchNode(KRN::Node* node);
    // The hold's time is up: the body goes, the first other one inside comes.
    void twistOver();

    KRN::PoolHandle m_spitOutTask;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
    KRN::PoolHandle m_caught; // the node told "whirl"
    bool m_holding = false;
    std::vector<KRN::PoolHandle> m_particleSystems;
};

} // namespace KorrinGames
