#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

// Turns a creature's body towards the direction it moves, by torque, and
// with "autoFlip" mirrors the node (x scale exactly -1 or +1) while it
// moves left, with "flipThreshold" as hysteresis. Below "speedThreshold"
// it does nothing; at rest (threshold 0) it turns towards "zeroVector".
// "limitAngle" halves every tilt away from the horizontal.
class OrientToVelocity : public KRN::Component {
    KRN_COMPONENT(OrientToVelocity, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float rotationSpeed = 500.0f;   // angular acceleration per radian of error
        float rotationIntertia = 0.1f;  // seconds of angular velocity taken off the error
        KRN::V2f zeroVector{1.0f, 0.0f}; // the direction of angle 0
        float speedThreshold = 0.0f;
        bool autoFlip = false;
        float flipThreshold = 0.0f; // horizontal speed
        bool limitAngle = false;
    };
    static void declareProperties(KRN::ComponentProperties<OrientToVelocity>& p);

    // The signed angle from zero to d, both of unit length, wrapped into -pi..pi.
    static float signedAngle(KRN::V2f zero, KRN::V2f d);
    // Halves the tilt of the angle away from the horizontal.
    static float limitedAngle(float theta);

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);
    void onSync(void*);

    bool isFlipped() const { return m_isFlipped; }
    bool autoFlip() const { return m_autoFlip; }
    void setSavedAutoFlip(bool on) { m_autoFlip = m_savedAutoFlip = on; }
    float flipThreshold() const { return m_flipThreshold; }
    void setSavedFlipThreshold(float v) { m_flipThreshold = m_savedFlipThreshold = v; }

private:
    float m_rotationSpeed = 500.0f;
    float m_rotationIntertia = 0.1f;
    KRN::V2f m_zeroVector{1.0f, 0.0f};
    float m_speedThreshold = 0.0f;
    bool m_autoFlip = false;
    bool m_savedAutoFlip = false;
    float m_flipThreshold = 0.0f;
    float m_savedFlipThreshold = 0.0f;
    bool m_limitAngle = false;
    bool m_isFlipped = false;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
};

} // namespace KorrinGames
