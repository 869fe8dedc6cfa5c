/*
 * Gathers revolute joints once at Created and writes the motor force limit to them on each update.
 * Only handles are stored, so every update resolves them anew.
 */
#include "Tarnvale/creatures/mammal/SuperMusclePower.h"

#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(SuperMusclePower)

void SuperMusclePower::declareProperties(KRN::ComponentProperties<SuperMusclePower>& p)
{
    p.field("muscleNodeNames", &SuperMusclePower::muscleNodeNames, &Def::muscleNodeNames);
    p.field("force", &SuperMusclePower::force, &Def::force);
}

void SuperMusclePower::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_joints.clear();
        return;
    }
    if (stage != KRN::InitStage::Created || !owner())
        return;
    m_joints.clear();
    // A path without a node is skipped silently, and a node with several such joints contributes
    // all of them. A path listed twice stores its joints twice, which only repeats the same write.
    for (const KRN::Symbol& name : muscleNodeNames) {
        const KRN::Node* node = owner()->getChildByPath(name.c_str());
        if (!node)
            continue;
        // Exactly this class, on the node itself.
        for (const KRN::Component* c : node->components())
            if (c && c->info() == &KRN::Box2dRevoluteJoint::_info)
                m_joints.push_back(c->handle);
    }
    setActive(false);
}

void SuperMusclePower::update(KRN::UpdateStage::Enum)
{
    // Reads `force` at each update, so a changed value reaches the joints with the next one.
    for (KRN::PoolHandle handle : m_joints)
        if (auto* joint = KRN::resolveComponent<KRN::Box2dRevoluteJoint>(handle))
            joint->setMaxMotorForce(force);
}

} // namespace KorrinGames
