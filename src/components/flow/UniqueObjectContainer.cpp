/*
 * Takes unique objects of one template into storage that UniqueObjectManager keeps under this
 * container's own identity. At Created it finds the UniqueObject on its node, subscribes to the
 * node's "onEnter" and registers the template. An entering node then runs through onEnter, which
 * hands its object to storeObject and queues the node's root for removal. The component itself
 * keeps no count: numStoredObjects and full ask the manager each time, and without a UniqueObject
 * the count is 0 and nothing is stored.
 */
#include "components/flow/UniqueObjectContainer.h"

#include "components/flow/UniqueObject.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/UniqueObjectManager.h"

namespace KRN {

namespace {

// Takes an entered object out of the world at the end of the frame. The
// task holds the node's handle, not the container: either may be gone by then.
struct Removal {
    void run(PoolHandle root)
    {
        Node* node = NodeManager::getNode(root);
        if (!node)
            return;
        // In edit mode a node of a scene file only goes dark, so the edited
        // level still holds it; anything made at run time goes.
        if (EditMode::on() && !node->scope().empty())
            node->setActive(false);
        else
            NodeManager::destroy(node, false);
    }
};
// Removal tasks are created on a pointer to this one instance, so it has to outlive them. It has
// no state, so all containers can share it.
Removal s_removal;

} // namespace

void UniqueObjectContainer::declareProperties(ComponentProperties<UniqueObjectContainer>& p)
{
    p.accessor("templateName", &UniqueObjectContainer::templateName, &UniqueObjectContainer::setTemplateName,
               &Def::templateName);
    p.field("capacity", &UniqueObjectContainer::m_capacity, &Def::capacity);
    p.ro("numStoredObjects", &UniqueObjectContainer::numStoredObjects);
    p.ro("full", &UniqueObjectContainer::full);
}

void UniqueObjectContainer::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::Created)
        return;
    Node* node = owner();
    UniqueObject* object = node->getComponent<UniqueObject>();
    if (!object) {
        // No identity: nothing is registered, counted or taken in.
        Notices::notify(WarnLevel::Warning, "needs a UniqueObject on its node; it takes nothing in", this);
        return;
    }
    if (object->initStage() < InitStage::Created)
        Notices::notify(WarnLevel::Warning, "the UniqueObject must come before the container on its node", this);
    // A handle instead of a pointer: uniqueObject() looks it up on each use, and its callers check
    // for null.
    m_object = object->handle;
    EventManager* events = the<EventManager>();
    if (Event* enter = events->getEvent(node, "onEnter")) {
        enter->connectMethod<UniqueObjectContainer, &UniqueObjectContainer::onEnter>(this);
        events->addSubscriber(this, enter);
    }
    // A name set before Created was only kept, so it goes through the setter again now that
    // m_object is known and the storage can be registered.
    setTemplateName(m_templateName);
}

UniqueObject* UniqueObjectContainer::uniqueObject() const
{
    return static_cast<UniqueObject*>(ComponentManager::getComponent(UniqueObject::_info.type, m_object));
}

void UniqueObjectContainer::setTemplateName(Symbol name)
{
    m_templateName = name;
    if (m_templateName.empty() || initStage() < InitStage::Created)
        return;
    if (UniqueObject* object = uniqueObject())
        the<UniqueObjectManager>()->registerTemplateStorage(m_templateName.c_str(), object);
}

unsigned UniqueObjectContainer::numStoredObjects() const
{
    const UniqueObject* object = uniqueObject();
    return object ? the<UniqueObjectManager>()->numStoredTemplateObjects(object->info(), m_templateName.c_str()) : 0u;
}

bool UniqueObjectContainer::isStored(UniqueObject* object) const
{
    if (!object || object->templateName() != m_templateName)
        return false;
    return the<UniqueObjectManager>()->isObjectTemplateStored(object);
}

void UniqueObjectContainer::storeObject(UniqueObject* object)
{
    UniqueObject* own = uniqueObject();
    if (!object || !own || object->templateName() != m_templateName)
        return;
    the<UniqueObjectManager>()->storeTemplateObject(own->info(), object->info());
    EventManager* events = the<EventManager>();
    events->emitNodeEvent(owner(), "consumed", object);
    // full() counts again after the store: with capacity 10, the store that raises the count from
    // 9 to 10 sends both events, the ones before it only "consumed".
    if (full())
        events->emitNodeEvent(owner(), "consumerFilled", this);
}

void UniqueObjectContainer::onEnter(void* enteringNode)
{
    // Tested before anything is touched, so an object that meets a full container stays in the
    // world. An object of another template gets past here, is turned away by storeObject and is
    // still removed below.
    if (!enteringNode || !uniqueObject() || full())
        return;
    Node* node = static_cast<Node*>(enteringNode);
    UniqueObject* object = node->getComponent<UniqueObject>();
    if (!object)
        return;
    storeObject(object);
    // The root is removed, so an object that sits inside a larger tree takes the whole tree with
    // it.
    the<TaskManager>()->addTask(0.0f, createTask<&Removal::run>(&s_removal, node->root()->handle), true, false);
}

KRN_REGISTER_COMPONENT(UniqueObjectContainer)

} // namespace KRN
