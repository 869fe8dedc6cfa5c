/*
 * Turns ignition and extinction events on its own node into a fire that shows and spreads. The
 * events flip m_isBurning through setIsBurning, which reports the change; update then paints the
 * sprite and the child effects from that flag, while trigger events bring in nodes to light or put
 * out. The Created stage has to come before this, as it looks up the trigger, the sprite, its
 * original colour and both outgoing events.
 */
#include "Tarnvale/fire/Torch.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/fire/Burnable.h"
#include "components/logic/Trigger.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"

namespace KorrinGames {

void Torch::declareProperties(KRN::ComponentProperties<Torch>& p)
{
    p.accessor("isBurning", &Torch::isBurning, &Torch::setIsBurning, &Def::isBurning).unsaved();
    p.field("burnedBlendColor", &Torch::m_burnedBlendColor, &Def::burnedBlendColor);
    p.field("startSmokeFX", &Torch::m_startSmokeFX, &Def::startSmokeFX, "step=0.1 min=0 max=1");
    p.field("startFireFX", &Torch::m_startFireFX, &Def::startFireFX, "step=0.1 min=0 max=1");
    p.field("startGlowFX", &Torch::m_startGlowFX, &Def::startGlowFX, "step=0.1 min=0 max=1");
    p.field("startStartUpFX", &Torch::m_startStartUpFX, &Def::startStartUpFX, "step=0.1 min=0 max=1");
}

void Torch::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_fireTrigger = m_sprite = KRN::PoolHandle();
        m_isBurning = false;
        m_fireStart = m_fireStop = KRN::EventHandle();
    } else if (stage == KRN::InitStage::Created) {
        KRN::Node* node = owner();
        KRN::Trigger* trigger = node->getComponent<KRN::Trigger>();
        // Without a Trigger the handle stays null; setActive then skips that step and the torch
        // can still burn and show it.
        m_fireTrigger = trigger ? trigger->handle : KRN::PoolHandle();
        listenOnOwnNode<Torch, &Torch::objectInFire>(this, "fireTrigger_onStay");
        listenOnOwnNode<Torch, &Torch::objectLeavesFire>(this, "fireTrigger_onExit");
        listenOnOwnNode<Torch, &Torch::autoInflame>(this, "onIgnition");
        listenOnOwnNode<Torch, &Torch::autoExtinguish>(this, "onExtinction");
        KRN::EventManager* events = the<KRN::EventManager>();
        m_fireStart = events->getEventHandle(node, "onFireStart");
        m_fireStop = events->getEventHandle(node, "onFireStop");
        KRN::SpriteRenderer* renderer = node->getComponent<KRN::SpriteRenderer>();
        m_sprite = renderer ? renderer->handle : KRN::PoolHandle();
        // Read before showBurningState first writes the renderer's colour; read later, an already
        // tinted colour could become the base of the blend.
        if (renderer)
            m_unburnedColor = renderer->blendColor();
    }
}

// Looks the trigger up from its handle at each use instead of keeping a pointer, so callers have
// to check for null.
KRN::Trigger* Torch::fireTrigger() const
{
    return static_cast<KRN::Trigger*>(KRN::ComponentManager::getComponent(KRN::Trigger::_info.type, m_fireTrigger));
}

KRN::SpriteRenderer* Torch::sprite() const
{
    return static_cast<KRN::SpriteRenderer*>(
        KRN::ComponentManager::getComponent(KRN::SpriteRenderer::_info.type, m_sprite));
}

void Torch::setActive(bool on)
{
    // Without a change of state the trigger is left alone, so a setting made on it directly
    // survives a repeated call.
    if (on == active()) {
        Super::setActive(on);
        return;
    }
    if (KRN::Trigger* trigger = fireTrigger())
        trigger->setActive(on);
    Super::setActive(on);
}

void Torch::setIsBurning(bool burning)
{
    if (burning == m_isBurning)
        return;
    // Stored before the event goes out, so a listener that asks isBurning() gets the new state.
    m_isBurning = burning;
    if (KRN::Event* e = the<KRN::EventManager>()->resolve(burning ? m_fireStart : m_fireStop))
        e->emit(owner());
}

void Torch::objectInFire(void* node) { inflameObject(static_cast<KRN::Node*>(node)); }

bool Torch::inflameObject(KRN::Node* node)
{
    // The trigger is not switched with the fire, so stay events can arrive while the torch is out;
    // the flag turns them away before the component lookup.
    if (!m_isBurning || !node)
        return false;
    auto* burnable =
        static_cast<Burnable*>(node->getComponentByType(Burnable::_info.type, false, KRN::EmptySymbol, false, false));
    if (!burnable || !burnable->active())
        return false;
    burnable->burn(this);
    return true;
}

void Torch::objectLeavesFire(void* payload)
{
    KRN::Node* node = static_cast<KRN::Node*>(payload);
    KRN::Node* parent = node ? node->parent() : nullptr;
    // m_isBurning is not asked here: leaving an unlit torch also puts out a burnable that wants
    // it.
    Burnable* burnable = parent ? parent->getComponent<Burnable>() : nullptr;
    if (burnable && burnable->extinguishOutOfFire())
        burnable->extinguish();
}

void Torch::update(KRN::UpdateStage::Enum) { showBurningState(); }

void Torch::showBurningState()
{
    KRN::Node* node = owner();
    if (!node)
        return;
    const float level = m_isBurning ? 1.0f : 0.0f;
    // Linear blend: for a channel of 1 unburned and 0 burned, level 1 gives 1 + 1 * (0 - 1) = 0,
    // and level 0 leaves it at 1.
    if (KRN::SpriteRenderer* renderer = sprite())
        renderer->setBlendColor(m_unburnedColor + level * (m_burnedBlendColor - m_unburnedColor));
    const std::pair<const char*, float> effects[] = {{"startUpEffect", m_startStartUpFX},
                                                     {"smokeEffect", m_startSmokeFX},
                                                     {"glowEffect", m_startGlowFX},
                                                     {"fireEffect", m_startFireFX}};
    for (const auto& [name, threshold] : effects) {
        const KRN::Symbol childName = KRN::FindSymbol(name); // never interned: no such child
        if (KRN::Node* effect = childName.empty() ? nullptr : node->getChild(childName, false))
            enableAndScaleParticles(effect, threshold);
    }
}

bool Torch::enableAndScaleParticles(KRN::Node* effect, float threshold)
{
    const float level = m_isBurning ? 1.0f : 0.0f;
    bool enabled = false;
    // A child whose "enabled" cannot be read counts as not emitting and is not written to.
    if (!effect || !effect->getPropertyValue("ParticleSystem", "enabled", &enabled))
        return false;
    // With a threshold of 0.7, level 1 switches the effect on and level 0 switches it off. A
    // threshold of 0 is met by both levels, so that effect keeps running after the fire is out.
    const bool emit = level >= threshold;
    if (emit != enabled)
        effect->setPropertyValue("ParticleSystem", "enabled", &emit);
    return emit;
}

void Torch::xmlToDef(const TiXmlElement* element, KRN::Component::Def* def) const
{
    Super::xmlToDef(element, def);
    // Has to follow the base call, which could otherwise put the element's value back.
    if (def)
        static_cast<Def*>(def)->isBurning = false;
}

KRN_REGISTER_COMPONENT(Torch)

} // namespace KorrinGames
