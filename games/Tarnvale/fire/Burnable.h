#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"

namespace KorrinGames {

// Whether a node burns. Fire sources light it (`burn`), extinguishers put
// it out; it burns "burningDuration" seconds of game time after its last
// lighting and then goes out by itself (0: until put out). It draws nothing:
// the node's other components follow its events, all on its node:
// "onIgnition" and "onReignition" (payload: the source of the fire) and
// "onExtinction" (payload: the Burnable). An inactive Burnable cannot be lit
// but can still be put out, and a pending burn-out still happens.
class Burnable : public KRN::Component {
    KRN_COMPONENT(Burnable, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float burningDuration = 5.0f; // seconds of game time after the last lighting
        bool extinguishOutOfFire = false;
        bool isBurning = false; // not saved
    };

    static void declareProperties(KRN::ComponentProperties<Burnable>& p);
    // Allocated: not burning, the burn-out task made. Created: the events.
    // SceneLoaded: the task made again when a level unload took it.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // "isBurning" is not read from a scene file, whatever the element says.
    void xmlToDef(const TiXmlElement* element, KRN::Component::Def* def) const override;
    // The burn-out task goes with the component: it must never reach a
    // reused pool slot.
    void deInit() override;

    // Lights the object, or lights it again when it burns already; source
    // is the payload of the event sent. "onIgnition" handlers still see the
    // object not burning.
    void ignite(void* source);
    void burn(void* source) { ignite(source); }
    // true: ignite(this); false: extinguish().
    void setBurning(bool burning);
    // Puts the object out; nothing (and no event) when it does not burn.
    void extinguish();
    bool isBurning() const { return m_burning; }

    float burningDuration() const { return m_burningDuration; }
    bool extinguishOutOfFire() const { return m_extinguishOutOfFire; }

private:
    void send(const KRN::EventHandle& event, void* payload) const;

    float m_burningDuration = 5.0f;
    bool m_extinguishOutOfFire = false;
    bool m_burning = false;
    KRN::PoolHandle m_burnOut;
    KRN::EventHandle m_onIgnition;
    KRN::EventHandle m_onExtinction;
    KRN::EventHandle m_onReignition;
};

} // namespace KorrinGames
