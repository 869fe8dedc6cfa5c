/*
 * Property writes end up in plain fields, and once the level has started each one pushes the whole
 * configuration down the node tree again, through applyIfStarted, apply and initNode. Before that
 * the setters only store, and init makes the first pass. Collision names become 16-bit masks, each
 * with a separate flag for "none", because zero bits alone cannot tell "clear them" from "leave
 * them". A save event drops a temporary force by copying the saved one over the working one.
 */
#include "components/animation/PhysicsConfigurator.h"

#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/Node.h"
#include "gameflow/SavegameManager.h"

#include <cmath>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(PhysicsConfigurator)

namespace {

// Only a list of exactly one entry counts; "none" next to other names goes through the normal
// category lookup.
bool isNone(const std::vector<FixedSymbol>& names)
{
    return names.size() == 1 && std::string(names[0].c_str()) == "none";
}

// The flag wins over the bits, so a getter gives back the "none" that was set instead of a list
// built from zero bits.
std::vector<FixedSymbol> namesOf(u16 bits, bool none)
{
    std::vector<FixedSymbol> out;
    if (none)
        out.push_back(FixedSymbolize("none"));
    else
        Box2dManager::collisionCategories(&out, bits);
    return out;
}

} // namespace

void PhysicsConfigurator::declareProperties(ComponentProperties<PhysicsConfigurator>& p)
{
    using Self = PhysicsConfigurator;
    using Names = const std::vector<FixedSymbol>&;
    p.accessor("swayFactor", &Self::swayFactor, &Self::setSwayFactor, &Def::swayFactor, "min=-1 max=1");
    p.accessor("maxForce", &Self::maxForce, &Self::setMaxForce, &Def::maxForce, "step=1 min=0 max=1000000");
    p.accessor("maxVelocity", &Self::maxVelocity, &Self::setMaxVelocity, &Def::maxVelocity, "step=1 min=0 max=50");
    p.accessor("fallOff", &Self::fallOff, &Self::setFallOff, &Def::fallOff);
    p.accessor("density", &Self::density, &Self::setDensity, &Def::density, "step=0.05 min=-1 max=1");
    p.accessor("friction", &Self::friction, &Self::setFriction, &Def::friction, "step=0.05 min=-1 max=1");
    p.accessor("restitution", &Self::restitution, &Self::setRestitution, &Def::restitution, "step=0.05 min=-1 max=1");
    p.accessor("gravityScale", &Self::gravityScale, &Self::setGravityScale, &Def::gravityScale, "step=0.5");
    p.accessor("collisionCategories", &Self::collisionCategories,
               static_cast<void (Self::*)(Names)>(&Self::setCollisionCategories), &Def::collisionCategories);
    p.accessor("collisionMask", &Self::collisionMask, static_cast<void (Self::*)(Names)>(&Self::setCollisionMask),
               &Def::collisionMask);
    // Writes the working force only; the maxForce property still reads the saved one.
    p.wo("overrideMaxForce", &Self::overrideMaxForce);
    p.callback("resetMaxForce", &Self::resetMaxForce).unsaved();
}

void PhysicsConfigurator::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // Values set earlier were only stored, since applyIfStarted holds them back until this stage,
    // so this is their first way into the rig.
    if (stage == InitStage::LevelStarted) {
        apply();
        SavegameManager::listenToSaveEvents<PhysicsConfigurator, &PhysicsConfigurator::onSync>(this);
    }
}

void PhysicsConfigurator::deInit()
{
    // Unhooked before the base class tears the component down, so that no save event calls onSync
    // on it afterwards.
    SavegameManager::stopListeningToSaveEvents(this);
    Super::deInit();
}

void PhysicsConfigurator::set(float& field, float value)
{
    // The field is written first because apply reads it from the object. After level start each
    // call walks the whole subtree, so three property writes cost three walks.
    field = value;
    applyIfStarted();
}

void PhysicsConfigurator::setMaxForce(float force)
{
    // Both forces change, otherwise the next save event would bring back the older value through
    // onSync.
    m_savedMaxForce = force;
    set(m_maxForce, force);
}

std::vector<FixedSymbol> PhysicsConfigurator::collisionCategories() const
{
    return namesOf(m_categories, m_categoriesNone);
}

void PhysicsConfigurator::setCollisionCategories(const std::vector<FixedSymbol>& names)
{
    m_categoriesNone = isNone(names);
    // With the flag set the bits are held at 0, which lets initNode fall through to its clearing
    // branch.
    m_categories = m_categoriesNone ? 0 : Box2dManager::collisionCategory(names);
    applyIfStarted();
}

std::vector<FixedSymbol> PhysicsConfigurator::collisionMask() const { return namesOf(m_mask, m_maskNone); }

void PhysicsConfigurator::setCollisionMask(const std::vector<FixedSymbol>& names)
{
    m_maskNone = isNone(names);
    m_mask = m_maskNone ? 0 : Box2dManager::collisionCategory(names);
    applyIfStarted();
}

void PhysicsConfigurator::onSync(void*)
{
    // With a saved force of 30 and an override of 80, a save event makes the working force 30
    // again and reapplies it to the motors.
    m_maxForce = m_savedMaxForce;
    applyIfStarted();
}

void PhysicsConfigurator::applyIfStarted()
{
    if (initStage() >= InitStage::LevelStarted)
        apply();
}

void PhysicsConfigurator::apply()
{
    if (Node* node = owner())
        initNode(node, 0);
}

void PhysicsConfigurator::initNode(Node* node, int depth)
{
    // The start node at depth 0 carries this very configurator, so testing it too would end the
    // walk at once. Further down, a node with its own configurator is left out together with
    // everything below it.
    if (depth > 0 && node->getComponentByType(PhysicsConfigurator::_info.type))
        return;
    auto* animator = static_cast<PhysicsAnimator*>(node->getComponentByType(PhysicsAnimator::_info.type));
    // A node without an animator or joint only skips the motor part; its fixtures, body and
    // children are still handled.
    if (Box2dJoint* j = animator ? animator->joint() : nullptr) {
        animator->setForceAdaption(PhysicsAnimator::Mass);
        animator->setMaxVelocity(m_maxVelocity);
        j->setMotorEnabled(true);
        // With maxForce 30 and fallOff 0.2 the root gets 30, its children 25 and their children
        // about 20.8. Depth counts nodes, including those without a joint. A fallOff of 0 gives
        // every level the same force, and one between -1 and 0 makes the force grow with depth.
        j->setSavedMaxMotorForce(m_maxForce * std::pow(m_fallOff + 1.0f, -float(depth)));
        if (j->type() == Box2dRevoluteJoint::_info.type)
            animator->setSwayFallOff(m_swayFactor);
    }
    if (m_density > 0.0f || m_friction > 0.0f || m_restitution > 0.0f || m_categories || m_mask || m_categoriesNone ||
        m_maskNone) {
        // The whole component list is walked because a node may carry several fixtures, and each
        // one needs the settings.
        for (Component* c : node->components()) {
            if (c->type() != Box2dFixture::_info.type)
                continue;
            auto* fixture = static_cast<Box2dFixture*>(c);
            // Sensors keep their density, restitution and friction, but the collision bits below
            // still apply to them.
            if (!fixture->sensor()) {
                // The default of -1 fails all three tests, so an unset value leaves what the
                // fixture has.
                if (m_density > 0.0f)
                    fixture->setDensity(m_density);
                if (m_restitution >= 0.0f)
                    fixture->setRestitution(m_restitution);
                if (m_friction >= 0.0f)
                    fixture->setFriction(m_friction);
            }
            // Three cases: bits that are set replace the fixture's category, the "none" flag
            // writes 0, and with neither the fixture keeps its own. The mask below works the same
            // way.
            if (m_categories)
                fixture->setCollisionCategory(m_categories);
            else if (m_categoriesNone)
                fixture->setCollisionCategory(u16(0));
            if (m_mask)
                fixture->setCollisionMask(m_mask);
            else if (m_maskNone)
                fixture->setCollisionMask(u16(0));
        }
    }
    // Zero is a real setting here, a body that gravity does not pull; only a negative value leaves
    // the body alone.
    if (m_gravityScale >= 0.0f)
        if (auto* body = static_cast<Box2dBody*>(node->getComponentByType(Box2dBody::_info.type)))
            body->setGravityScale(m_gravityScale);
    for (Node* child : node->children())
        initNode(child, depth + 1);
}

} // namespace KRN
