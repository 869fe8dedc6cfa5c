#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Gives every camera a constant shake magnitude when switched on and 0 when
// switched off. It acts only at switches after the level has started: a
// change of "magnitude" reaches the cameras at the next switch on.
class SimpleCameraShake : public Component {
    KRN_COMPONENT(SimpleCameraShake, Component, 0)
public:
    struct Def : Component::Def {
        float magnitude = 2.0f;
    };

    static void declareProperties(ComponentProperties<SimpleCameraShake>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}
    void setActive(bool active) override;

    float magnitude() const { return m_magnitude; }

private:
    float m_magnitude = 2.0f;
};

} // namespace KRN
