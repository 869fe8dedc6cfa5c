#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

// The steering output of a creature: brains, behaviours and the navigator
// write where to go, movement components and animation state machines read
// it. A pilot computes nothing by itself.
class PilotBase : public Component {
    KRN_COMPONENT(PilotBase, Component, 0)
public:
    struct Def : Component::Def {
        V2f direction{0.0f, 0.0f};
        bool enabled = true;
        bool isGrabbing = false; // not written to scene files
    };
    static void declareProperties(ComponentProperties<PilotBase>& p);

    void init(void* data, InitStage::Enum stage) override;

    virtual void setEnabled(bool on) { m_enabled = on; }
    virtual void update(UpdateStage::Enum) {}

    bool enabled() const { return m_enabled; }
    // (0, 0) while disabled; the stored direction is kept for re-enabling.
    V2f direction() const { return m_enabled ? m_direction : V2f(0.0f, 0.0f); }
    void setDirection(V2f direction) { m_direction = direction; }
    bool isGrabbing() const { return m_isGrabbing; }
    // Sends "grabStarted" / "grabStopped" on a change, before storing it, so
    // a handler still reads the old value.
    void setIsGrabbing(bool on);

protected:
    // Sends a node event on the pilot's node with a null payload.
    void sendOwnEvent(const char* name) const;

private:
    bool m_enabled = false;
    V2f m_direction{0.0f, 0.0f};
    bool m_isGrabbing = false;
};

} // namespace KRN
