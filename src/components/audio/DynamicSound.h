#pragma once

#include "componentsystem/ComponentClass.h"
#include "components/logic/HeldReference.h"

namespace KRN {

class SoundEvent;

// Turns a number into the volume of the sound event of the same node that
// bears this component's name: parameterRange maps linearly onto
// minVolume..maxVolume; a parameter starts the sound event at that volume,
// or, with updateVolume while it plays, changes its volume. Writing
// "parameter" feeds it.
class DynamicSound : public Component {
    KRN_COMPONENT(DynamicSound, Component, 0)
public:
    struct Def : Component::Def {
        V2f parameterRange{10.0f, 100.0f};
        float minVolume = 0.1f;
        float maxVolume = 1.0f;
        bool updateVolume = false;
    };

    static void declareProperties(ComponentProperties<DynamicSound>& p);

    void init(void* data, InitStage::Enum stage) override;
    virtual void update(UpdateStage::Enum) {}

    void trigger(float parameter);
    void playSound(float volume);
    void stopSound();
    // The driven sound event's sound loops.
    bool isLoop();
    // Null when none matched or it is gone.
    SoundEvent* soundEvent() const;

protected:
    V2f m_parameterRange{10.0f, 100.0f};
    float m_minVolume = 0.1f, m_maxVolume = 1.0f;
    bool m_updateVolume = false;

private:
    void findSoundEvent();
    PoolHandle m_soundEvent;
};

// A dynamic sound fed by the strength of each collision that a
// CollisionEvent component of its node reports.
class CollisionSound : public DynamicSound {
    KRN_COMPONENT(CollisionSound, DynamicSound, 0)
public:
    struct Def : DynamicSound::Def {
        Symbol collisionEventComponent; // empty: the node's first CollisionEvent
    };

    static void declareProperties(ComponentProperties<CollisionSound>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) override {}

    Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    void setCollisionEventComponent(Symbol name);
    // The payload's first field is the collision strength.
    void onCollision(void* payload);

private:
    Symbol m_collisionEventComponent;
    bool m_warned = false;
};

// A dynamic sound fed by a float property named by a path: on "trigger",
// when activated after the level started, or every tick when continuous.
class PropertyBasedSound : public DynamicSound {
    KRN_COMPONENT(PropertyBasedSound, DynamicSound, UpdateStage::TickLogic)
public:
    struct Def : DynamicSound::Def {
        Symbol path;
        bool continuous = false;
    };

    static void declareProperties(ComponentProperties<PropertyBasedSound>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage) override;

    Symbol path() const { return m_path; }
    void setPath(Symbol path);
    using DynamicSound::trigger;
    void trigger();
    void updatePropertyReference();
    bool resolved() const { return m_reference.get() != nullptr; }

private:
    Symbol m_path;
    bool m_continuous = false;
    HeldReference m_reference;
};

} // namespace KRN
