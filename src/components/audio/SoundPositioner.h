#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Gives its node the channel group "<full name>.positional" (under
// "environment", released with the component) and moves it with the node
// once a frame, so the node's positional sound events follow it. With
// "manualPosition" the position comes from the write-only properties
// "position", "positionX" and "positionY" instead.
class SoundPositioner : public Component {
    KRN_COMPONENT(SoundPositioner, Component, UpdateStage::DebugDraw | UpdateStage::PostDraw)
public:
    struct Def : Component::Def {
        bool manualPosition = false;
    };

    static void declareProperties(ComponentProperties<SoundPositioner>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // The velocity of the node's body for the Doppler effect; zero without one.
    V2f soundVelocity() const;
    void setPosition(V2f position);
    void setPositionX(float x) { setPosition(V2f(x, m_last.y)); }
    void setPositionY(float y) { setPosition(V2f(m_last.x, y)); }
    void updatePosition();
    void onSpawned(void*) { updatePosition(); }

    Symbol groupName() const { return m_group; }
    V2f lastPosition() const { return m_last; }
    bool manualPosition() const { return m_manual; }

private:
    bool m_manual = false;
    Symbol m_group;
    V2f m_last{0.0f, 0.0f};
};

} // namespace KRN
