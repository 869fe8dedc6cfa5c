/*
 * Builds a ring of template nodes and switches single ones to their full state. init creates the
 * ring once and remembers the animation nodes of the first two triangles, which serve as phase
 * references. setTriangleFull then works by child index, called from update for shards stored
 * earlier and from ShardDropZone for each new one. Since the index is the child order, the ring's
 * node must hold no other children in front of the triangles.
 */
#include "Tarnvale/environment/ShardProgressCircle.h"

#include "components/animation/NodeAnimator.h"
#include "components/flow/UniqueObject.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/TemplateManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <cmath>
#include <numbers>
#include <vector>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ShardProgressCircle)

void ShardProgressCircle::declareProperties(ComponentProperties<ShardProgressCircle>& p)
{
    p.field<PropertyType::Symbol>("elementTemplate", &ShardProgressCircle::elementTemplate, &Def::elementTemplate);
    p.field("radius", &ShardProgressCircle::radius, &Def::radius, "step=0.25 min=0 max=50");
    p.field("mergeDuration", &ShardProgressCircle::mergeDuration, &Def::mergeDuration, "step=0.25 min=0 max=50");
    p.field("mergeScale", &ShardProgressCircle::mergeScale, &Def::mergeScale, "step=0.5 min=0 max=10");
}

// Static, so that ShardDropZone can take its capacity from here without having a circle.
unsigned ShardProgressCircle::shardsPerArea()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    const ConfigurationManager::Entry* entry = config->getEntry("shardsInArea", "game");
    return entry ? config->getValue<u32>(entry) : 3u;
}

void ShardProgressCircle::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_firstReference = m_secondReference = PoolHandle();
        m_restored = false;
        m_built = false;
    } else if (stage == InitStage::SceneLoaded && owner() && !m_built) {
        // Guards against a second ring if this stage is reached again.
        m_built = true;
        m_restored = false;
        m_fullState = Symbolize("full");
        buildProgressCircle();
        // Can be null with fewer than two triangles or without an "animation" child; the handle
        // then stays empty.
        const Node* first = triangleAnimation(0);
        const Node* second = triangleAnimation(1);
        m_firstReference = first ? first->handle : PoolHandle();
        m_secondReference = second ? second->handle : PoolHandle();
    }
}

void ShardProgressCircle::buildProgressCircle()
{
    Node* node = owner();
    const unsigned n = shardsPerArea();
    if (!node || n == 0 || elementTemplate.empty() || !the<TemplateManager>()->getNodeTemplate(elementTemplate.c_str()))
        return;
    for (unsigned i = 0; i < n; ++i) {
        Node* triangle = NodeManager::createFromTemplate(elementTemplate.c_str(), nullptr, node->scope());
        // A failed creation ends the loop and leaves a shorter ring; numTriangles reports what was
        // really built.
        if (!triangle)
            return;
        node->addChild(triangle->handle);
        // Angle from the positive y axis. With 4 triangles and a radius of 5, triangle 1 gets a =
        // pi/2, the position (5, 0) and a turn of -pi/2.
        const float a = 2.0f * std::numbers::pi_v<float> / float(n) * float(i);
        // Three triangles keep the template's own turn.
        if (n != 3)
            triangle->setRotation(-a);
        triangle->setPosition(V2f(radius * std::sin(a), radius * std::cos(a)));
        triangle->setDirty();
        triangle->setBoundingBoxDirty(true, true);
        // The triangle joins a tree whose init is already under way, so it is brought to Created
        // by hand, and on to SceneLoaded only if the ring's node has got that far.
        triangle->callInit(nullptr, InitStage::Created, true);
        if (node->initStage() >= int(InitStage::SceneLoaded))
            triangle->callInit(nullptr, InitStage::SceneLoaded, true);
        triangle->setActive(false);
    }
}

unsigned ShardProgressCircle::numTriangles() const
{
    return owner() ? unsigned(owner()->children().size()) : 0u;
}

// Null for an index past the end as well as for a triangle without the child, so callers need one
// check only.
Node* ShardProgressCircle::triangleAnimation(unsigned index) const
{
    if (index >= numTriangles())
        return nullptr;
    return owner()->children()[index]->getChild(Symbolize("animation"), false);
}

void ShardProgressCircle::setTriangleFull(unsigned int index)
{
    Node* anim = triangleAnimation(index);
    if (!anim)
        return;
    anim->setPropertyValue("AnimationStateMachine", "currentState", &m_fullState);
    std::vector<Component*> animators;
    anim->getComponents(&animators, NodeAnimator::_info.type, true, false, true);
    // Triangle 0 takes triangle 1 as its reference, because syncing it with itself would align
    // nothing.
    Node* reference = NodeManager::getNode(anim->handle == m_firstReference ? m_secondReference : m_firstReference);
    auto* referenceAnimator = reference ? reference->getComponent<NodeAnimator>() : nullptr;
    if (!referenceAnimator)
        return;
    for (Component* animator : animators)
        static_cast<NodeAnimator*>(animator)->sync(referenceAnimator);
}

// Does its work on the first tick only. The pedestal is looked up on the root of the tree, whereas
// ShardDropZone uses the UniqueObject on its own node, so both read the same storage only when the
// zone sits on the root.
void ShardProgressCircle::update(UpdateStage::Enum)
{
    if (m_restored)
        return;
    m_restored = true;
    const UniqueObject* pedestal = owner() ? owner()->root()->getComponent<UniqueObject>() : nullptr;
    const unsigned count =
        pedestal ? the<UniqueObjectManager>()->numStoredTemplateObjects(pedestal->info(), "shard") : 0u;
    // The count may exceed the ring: with 5 stored shards and 3 triangles, indices 3 and 4 are
    // ignored by setTriangleFull.
    for (unsigned i = 0; i < count; ++i)
        setTriangleFull(i);
    // No more ticks are needed, since later fills come as direct calls to setTriangleFull.
    setActive(false);
}

} // namespace KorrinGames
