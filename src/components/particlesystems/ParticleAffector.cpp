/*
 * Gives affectors a single lookup of their node's particle system, kept as a handle and resolved
 * on each access, so an update can skip its work on a null result.
 */
#include "components/particlesystems/ParticleAffector.h"

#include "components/rendering/PathEdits.h"
#include "core/Node.h"

namespace KRN {

void ParticleAffector::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    // Allocated drops the handle, so system() returns null until Created binds one.
    if (stage == InitStage::Allocated) {
        m_system = PoolHandle();
    } else if (stage == InitStage::Created) {
        Node* node = owner();
        Component* found = node ? node->getComponentByType(ParticleSystem::_info.type, true, EmptySymbol, false, false)
                                : nullptr;
        m_system = found ? found->handle : PoolHandle();
    }
}

ParticleSystem* ParticleAffector::system() const
{
    return m_system ? static_cast<ParticleSystem*>(boundComponent(m_system, owner())) : nullptr;
}

ParticleSystem* ParticleAffector::systemWithParticles() const
{
    ParticleSystem* s = system();
    return s && s->particleCount() > 0 ? s : nullptr;
}

} // namespace KRN
