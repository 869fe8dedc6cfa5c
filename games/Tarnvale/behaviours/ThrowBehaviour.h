#pragma once

#include "components/ai/NavigateBehaviour.h"

namespace KorrinGames {

class Grabable;

// Throws what the node's Grabber carries on command: startThrowing arms a
// throw; while the state lasts the bird steers along its heading turned by
// turnSpeed and lets go the moment the carried object moves along the throw
// direction, setting the object's velocity to the throw vector. A throw
// stays armed across states until done, released, or the bird is under
// water; with no carried object left (never grabbed, or gone) it disarms.
class ThrowBehaviour : public KRN::NavigateBehaviour {
    KRN_COMPONENT(ThrowBehaviour, KRN::NavigateBehaviour, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::NavigateBehaviour::Def {
        float passImpulse = 30.0f;
        float upwardImpulseFactor = 30.0f;
        float turnSpeed = 360.0f;
        float throwDirectionCompliance = 0.7f;
    };

    static void declareProperties(KRN::ComponentProperties<ThrowBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    void startThrowing(KRN::V2f throwVector);
    void doThrow();
    void onReleased(void*) { m_armed = false; }

    bool armed() const { return m_armed; }
    KRN::V2f throwDirection() const { return m_direction; }
    float throwStrength() const { return m_strength; }

    // Read by the brains that compute throw vectors.
    float passImpulse = 30.0f;
    float upwardImpulseFactor = 30.0f;
    float turnSpeed = 360.0f;
    float throwDirectionCompliance = 0.7f;

private:
    // The carried Grabable, or null (the pilot or Grabber missing, reported once).
    Grabable* carried();

    bool m_armed = false;
    KRN::V2f m_direction{0.0f, 0.0f};
    float m_strength = 0.0f;
};

} // namespace KorrinGames
