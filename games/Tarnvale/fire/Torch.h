#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

namespace KRN {
class Node;
class SpriteRenderer;
class Trigger;
} // namespace KRN

namespace KorrinGames {

// A fire place. It burns while the Burnable on its node burns ("onIgnition"
// / "onExtinction" switch it), lights the burnables that stay in its
// trigger named "fireTrigger", tints its sprite towards "burnedBlendColor"
// and switches the particle systems of its children "startUpEffect",
// "smokeEffect", "glowEffect" and "fireEffect" by threshold (the burn level
// is 1 while burning, else 0). It sends "onFireStart" and "onFireStop" on
// its node (payload: the node) on each change.
//
// A derived class calls the base init first at every stage; the stay event
// reaches its objectInFire.
class Torch : public KRN::Component {
    KRN_COMPONENT(Torch, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        bool isBurning = false; // not saved
        KRN::V4f burnedBlendColor{0.0f, 0.0f, 0.0f, 1.0f};
        float startSmokeFX = 0.7f;
        float startFireFX = 1.0f;
        float startGlowFX = 0.9f;
        float startStartUpFX = 0.5f;
    };

    static void declareProperties(KRN::ComponentProperties<Torch>& p);
    // Allocated: no trigger, not burning (no event). Created: the trigger,
    // sprite and colour, the events in and out.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // "isBurning" is not read from a scene file, whatever the element says.
    void xmlToDef(const TiXmlElement* element, KRN::Component::Def* def) const override;
    // The fire trigger follows first, so nothing stays in the fire of an
    // inactive torch.
    void setActive(bool active) override;

    // The stay handler; the torch lights the node.
    virtual void objectInFire(void* node);
    // FrameDraw: showBurningState.
    virtual void update(KRN::UpdateStage::Enum stage);

    // Sends "onFireStart" / "onFireStop" on a change only.
    void setIsBurning(bool burning);
    bool isBurning() const { return m_isBurning; }
    // Lights the node's own active Burnable while the torch burns; true when it did.
    bool inflameObject(KRN::Node* node);
    // The exit handler: puts out the Burnable of the leaving node's parent
    // when that one asks for it ("extinguishOutOfFire").
    void objectLeavesFire(void* node);
    // Sprite colour and effect children in line with the burn level.
    void showBurningState();
    // Switches the child's "ParticleSystem" by threshold (written only on a
    // change); returns whether it emits.
    bool enableAndScaleParticles(KRN::Node* effect, float threshold);

    KRN::V4f burnedBlendColor() const { return m_burnedBlendColor; }

private:
    void autoInflame(void*) { setIsBurning(true); }
    void autoExtinguish(void*) { setIsBurning(false); }
    KRN::Trigger* fireTrigger() const;
    KRN::SpriteRenderer* sprite() const;

    KRN::EventHandle m_fireStart;
    KRN::EventHandle m_fireStop;
    bool m_isBurning = false;
    KRN::PoolHandle m_fireTrigger;
    KRN::PoolHandle m_sprite;
    KRN::Color4f m_unburnedColor{1.0f, 1.0f, 1.0f, 1.0f};
    KRN::V4f m_burnedBlendColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_startSmokeFX = 0.7f;
    float m_startFireFX = 1.0f;
    float m_startGlowFX = 0.9f;
    float m_startStartUpFX = 0.5f;
};

} // namespace KorrinGames
