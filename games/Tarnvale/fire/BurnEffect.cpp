/*
 * Translates the node's ignition and extinction events into one call of show, whose flag drives
 * sprites, effect children and sibling components. Everything but the tumble is written as an
 * absolute value, so the component needs no record of whether it burns.
 */
#include "Tarnvale/fire/BurnEffect.h"

#include "Tarnvale/GameEvents.h"
#include "components/box2d/Box2dBody.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"
#include "core/Notices.h"

#include <box2d/b2_body.h>

#include <cstdlib>
#include <vector>

namespace KorrinGames {

void BurnEffect::declareProperties(KRN::ComponentProperties<BurnEffect>& p)
{
    p.field("groupWhileOnFire", &BurnEffect::m_groupWhileOnFire, &Def::groupWhileOnFire);
}

void BurnEffect::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        // Reset at allocation, so a component set up anew may report again.
        m_reportedMissingEffect = false;
    } else if (stage == KRN::InitStage::SceneLoaded) {
        listenOnOwnNode<BurnEffect, &BurnEffect::burn>(this, "onIgnition");
        listenOnOwnNode<BurnEffect, &BurnEffect::extinguish>(this, "onExtinction");
    }
}

void BurnEffect::show(bool burning)
{
    KRN::Node* node = owner();
    if (!node)
        return;
    const float x = burning ? 0.1f : 1.0f;
    std::vector<KRN::Component*> sprites;
    node->getComponents(&sprites, KRN::SpriteRenderer::_info.type, false, true, true);
    for (KRN::Component* c : sprites)
        static_cast<KRN::SpriteRenderer*>(c)->setBlendColor(KRN::Color4f(x, x, x, 1.0f));

    for (const char* name : {"fireEffect", "smokeEffect"}) {
        const KRN::Symbol childName = KRN::FindSymbol(name);
        KRN::Node* effect = childName.empty() ? nullptr : node->getChild(childName, false);
        if (effect) {
            // Properties are passed by name and by the address of a value, which is why the flags
            // are named variables.
            effect->setPropertyValue("ParticleSystem", "enabled", &burning);
        } else if (!m_reportedMissingEffect) {
            // Both names share this flag: if both children are missing, only the first one met is
            // reported.
            m_reportedMissingEffect = true;
            KRN::Notices::notify(KRN::WarnLevel::Warning, "has no child \"fireEffect\" or \"smokeEffect\"", this);
        }
    }

    const bool on = !burning;
    for (const char* className : disabledWhileBurning)
        node->setPropertyValue(className, "active", &on);

    if (burning)
        tumble();
}

void BurnEffect::tumble()
{
    // The owner is not tested here because show, the only caller, has already returned without
    // one.
    KRN::Box2dBody* body = owner()->getComponent<KRN::Box2dBody>();
    b2Body* b = body ? body->body() : nullptr;
    if (!b || b->GetType() != b2_dynamicBody)
        return;
    if (!b->IsAwake())
        b->SetAwake(true); // also restarts its sleep time
    // A rand() of 0 gives -6, half the divisor about 0 and the full divisor 6, so the spin can go
    // either way.
    const float r = float(std::rand()) / 2147483647.0f * 12.0f - 6.0f;
    b->ApplyAngularImpulse(r, true);
}

KRN_REGISTER_COMPONENT(BurnEffect)

} // namespace KorrinGames
