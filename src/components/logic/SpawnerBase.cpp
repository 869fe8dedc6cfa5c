#include "components/logic/SpawnerBase.h"

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "math/Math.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(SpawnerBase)

namespace {

// The target of the life-time tasks: it holds nothing, so a task never
// reaches into a spawner that may be gone by the time it runs.
struct SpawnerLifeTimeTasks {
    void kill(PoolHandle node, PoolHandle spawner) { SpawnerBase::killSpawnedNode(node, spawner); }
};
SpawnerLifeTimeTasks spawnerLifeTimeTasks;

} // namespace

void SpawnerBase::declareProperties(ComponentProperties<SpawnerBase>& p)
{
    p.field<PropertyType::Name>("templateName", &SpawnerBase::m_templateName, &Def::templateName);
    p.field("amount", &SpawnerBase::m_amount, &Def::amount);
    p.field("poolSize", &SpawnerBase::m_poolSize, &Def::poolSize);
    p.field("lifeTime", &SpawnerBase::m_lifeTime, &Def::lifeTime);
    p.field("offset", &SpawnerBase::m_offset, &Def::offset);
    p.field("setRotation", &SpawnerBase::m_setRotation, &Def::setRotation);
    p.field("setScale", &SpawnerBase::m_setScale, &Def::setScale);
    p.field("reorderZ", &SpawnerBase::m_reorderZ, &Def::reorderZ);
    p.field("randomOffset", &SpawnerBase::m_randomOffset, &Def::randomOffset);
    p.callback("spawn", static_cast<void (SpawnerBase::*)()>(&SpawnerBase::spawn)).unsaved();
}

void SpawnerBase::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        m_toldFull = false;
    if (stage == InitStage::LevelStarted)
        raisePoolSize();
}

void SpawnerBase::raisePoolSize() { m_poolSize = std::max(m_poolSize, m_amount); }

void SpawnerBase::spawn(u32 count, std::vector<PoolHandle>* list, V2f position)
{
    if (!active())
        return;
    if (count == 0)
        count = m_amount;
    NodeTemplate* nodeTemplate = Singleton<TemplateManager>::instance()->getNodeTemplate(m_templateName.c_str());
    if (!nodeTemplate)
        return;
    if (list) {
        std::erase_if(*list, [](PoolHandle h) {
            Node* node = NodeManager::getNode(h);
            return !node || !node->active();
        });
        const u32 live = u32(list->size());
        if (live >= m_poolSize)
            return;
        // Room for the whole pool once, so later spawns append without
        // reallocating; never more than the node pool could fill.
        list->reserve(std::min<size_t>(m_poolSize, NodeManager::nodes().size()));
        count = std::min(count, m_poolSize - live);
    }
    // A listener of "spawned" may remove this spawner: the rest of the
    // batch is then left out.
    const PoolHandle self = handle;
    for (u32 i = 0; i < count && ComponentManager::resolveHandle(self) == this; ++i) {
        Node* node = nodeTemplate->createObject(nullptr, FixedSymbol());
        if (!node) {
            // The node pool is full and refuses: the rest of the batch is
            // left out, and the game goes on.
            if (!m_toldFull)
                Notices::notify(WarnLevel::Error, "the node pool is full: spawned nodes are left out", this);
            m_toldFull = true;
            break;
        }
        if (m_randomOffset) {
            const AxisAlignedBox2f& box = owner()->boundingBox();
            const V2f size = box.max - box.min;
            position.x = m_offset.x + (Math<float>::Random(1.0f) - 0.5f) * size.x + position.x;
            position.y = m_offset.y + (Math<float>::Random(1.0f) - 0.5f) * size.y + position.y;
        } else {
            position.x = m_offset.x + position.x;
            position.y = m_offset.y + position.y;
        }
        place(node, position, list);
    }
    if (m_reorderZ)
        NodeManager::partitionSpawnedNodes();
}

void SpawnerBase::place(Node* node, V2f position, std::vector<PoolHandle>* list)
{
    auto* body = static_cast<Box2dBody*>(ComponentManager::getComponent(Box2dBody::_info.type, node->components()));
    Node* own = owner();
    if (body)
        body->setModelPosition(position);
    else
        node->setPosition(position);
    if (m_setScale)
        node->setScale(own->worldScale());
    if (m_setRotation) {
        if (body)
            body->setAngle(own->worldRotation());
        else
            node->setRotation(own->worldRotation());
    }
    // A persistent node joins the roots the level save walks, so it is kept
    // with the level like a placed one; without a save user nothing is saved.
    if (node->persistent() && !EditMode::on()) {
        node->setScope(FixedSymbolize("level"));
        NodeManager::orderedRootNodes().push_back(node);
    }
    if (m_reorderZ || EditMode::on())
        NodeManager::spawnedRootNodes().push_back(node);
    if (list)
        list->push_back(node->handle);
    if (m_lifeTime > 0.0f) {
        const PoolHandle task =
            Task2<void, PoolHandle, PoolHandle>::createTask<SpawnerLifeTimeTasks, &SpawnerLifeTimeTasks::kill>(
                &spawnerLifeTimeTasks, node->handle, handle);
        Singleton<TaskManager>::instance()->addTask(m_lifeTime, task, true, false);
    }
    // Only listeners make the event: a node nobody listens to adds no entry.
    Singleton<EventManager>::instance()->emitNodeEvent(node, "spawned", own);
}

void SpawnerBase::spawn(u32 count, std::vector<PoolHandle>* list)
{
    Node* own = owner();
    if (!own)
        return;
    V2f position = own->pivotWorldPosition();
    // Without a default camera the point stays as it is: a spawn somewhere
    // beats none.
    if (own->isOnUILayer())
        if (const Camera2D* camera = Singleton<RenderManager>::instance()->defaultCam())
            position = camera->screenToWorld(position);
    spawn(count, list, position);
}

void SpawnerBase::spawn(V2f position) { spawn(m_amount, nullptr, position); }

void SpawnerBase::spawn(void*) { spawn(); }

void SpawnerBase::spawn() { spawn(0, nullptr); }

void SpawnerBase::killNode(PoolHandle node) { killSpawnedNode(node, handle); }

void SpawnerBase::killSpawnedNode(PoolHandle node, PoolHandle spawner)
{
    Node* doomed = NodeManager::getNode(node);
    if (!doomed)
        return;
    Singleton<EventManager>::instance()->emitNodeEvent(doomed, "nodeDestroyed", resolveComponent<SpawnerBase>(spawner));
    // A listener may have destroyed it already.
    if ((doomed = NodeManager::getNode(node)))
        NodeManager::destroy(doomed, false);
}

} // namespace KRN
