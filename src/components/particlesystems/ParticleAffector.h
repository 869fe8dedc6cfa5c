#pragma once

#include "componentsystem/ComponentClass.h"
#include "components/particlesystems/ParticleSystem.h"
#include "memory/ObjectPool.h"

namespace KRN {

// The base of the components that rewrite the live particles of the
// ParticleSystem on their own node once per frame. The system is bound at
// Created (the node's first one, derived types too) and not looked up again.
// Affector types run one type after another in the order they registered,
// so where two write one field the later type's value stands.
class ParticleAffector : public Component {
    KRN_ABSTRACT_COMPONENT(ParticleAffector, Component)
public:
    struct Def : Component::Def {};

    void init(void* data, InitStage::Enum stage) override;

    // The bound system while it is still on the node, else null.
    ParticleSystem* system() const;
    // The bound system when it has live particles, else null.
    ParticleSystem* systemWithParticles() const;

private:
    PoolHandle m_system;
};

} // namespace KRN
