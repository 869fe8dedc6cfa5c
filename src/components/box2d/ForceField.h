#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Applies a force to every body staying inside a Trigger of its node: along
// `angle` (degrees), or radially away from its node's pivot (towards it
// for a negative force), weakened within minDistance of the pivot and
// fading out as the body's speed along the force reaches minVelocity.
//
// A base class: game components derive from it (registered with the parent
// "ForceField"), filter intruders in their own onStay and call this one.
// It hooks onto the trigger's stay event at SceneLoaded (switching the
// trigger's stay events on); without a Trigger on its node it stays inert.
class ForceField : public Component {
    KRN_COMPONENT(ForceField, Component, 0)
public:
    struct Def : Component::Def {
        float force = 0.0f;
        float angle = 0.0f; // degrees, counter-clockwise from +x
        float minVelocity = 0.0f; // 0 or less: no fading
        float minDistance = 0.0f; // 0 or less: full strength everywhere
        bool radial = true;
        bool massIndependent = true;
        Symbol trigger;
    };

    static void declareProperties(ComponentProperties<ForceField>& p);
    void init(void* data, InitStage::Enum stage) override;

    // One intruder (the payload is its Node), once per tick it stays.
    virtual void onStay(void* node);
    virtual void update(UpdateStage::Enum) {}

protected:
    float m_force = 0.0f;
    float m_angle = 0.0f;
    float m_minVelocity = 0.0f;
    float m_minDistance = 0.0f;
    bool m_radial = true;
    bool m_massIndependent = true;
    Symbol m_trigger;
};

} // namespace KRN
