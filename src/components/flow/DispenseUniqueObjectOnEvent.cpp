/*
 * Takes one consumed object's identity out of the registry and gives it to a new node made from
 * the same template. The event handler first checks that an identity is available and the template
 * can carry it, then takes it, creates and places the node, restores the identity and activates
 * the node. The registry is shared, so count falls and rises with what other components consume
 * and dispense.
 */
#include "components/flow/DispenseUniqueObjectOnEvent.h"

#include "components/box2d/Box2dBody.h"
#include "components/flow/UniqueObject.h"
#include "core/ComponentTemplate.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace KRN {

namespace {

// The whole physical model moves with a body; a node without one is moved
// and its transform and bounds marked for refresh.
void place(Node* node, V2f position)
{
    if (Box2dBody* body = node->getComponent<Box2dBody>()) {
        body->setModelPosition(position);
        return;
    }
    node->setPosition(position);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

} // namespace

void DispenseUniqueObjectOnEvent::declareProperties(ComponentProperties<DispenseUniqueObjectOnEvent>& p)
{
    declareEvent(p);
    p.field("templateName", &DispenseUniqueObjectOnEvent::m_templateName, &Def::templateName);
    p.ro("count", &DispenseUniqueObjectOnEvent::count);
}

unsigned DispenseUniqueObjectOnEvent::count() const
{
    return the<UniqueObjectManager>()->numConsumedObjects(m_templateName.c_str());
}

bool DispenseUniqueObjectOnEvent::templateUsable()
{
    const NodeTemplate* found = the<TemplateManager>()->getNodeTemplate(m_templateName.c_str());
    // The template must contain a UniqueObject, or a component class that implements it, because
    // the identity is written into that component later.
    const bool identity =
        found && std::any_of(found->componentTemplates.begin(), found->componentTemplates.end(), [](const ComponentTemplate* c) {
            return ComponentManager::implements(c->className, UniqueObject::_info.name, true);
        });
    // The flag limits the notice to one per component, however often the event comes; the result
    // is still worked out anew each time.
    if (!identity && !m_reported) {
        m_reported = true;
        const std::string text = std::string("template ") + m_templateName.c_str() +
                                 (found ? " has no UniqueObject; nothing is dispensed" : " not found; nothing is dispensed");
        Notices::notify(WarnLevel::Error, text.c_str(), this);
    }
    return identity;
}

void DispenseUniqueObjectOnEvent::onEvent(void*)
{
    if (m_templateName.empty())
        return;
    UniqueObjectManager* registry = the<UniqueObjectManager>();
    // Checked before the identity leaves the registry, so nothing is lost.
    if (registry->numConsumedObjects(m_templateName.c_str()) == 0 || !templateUsable())
        return;
    const UniqueObjectInfo info = registry->dispenseObject(m_templateName.c_str());
    // An identity of another template, or an empty one, means that nothing fitting was handed out,
    // so no node is made.
    if (info.templateName != m_templateName)
        return;

    Node* node = NodeManager::createFromTemplate(m_templateName.c_str(), nullptr, FixedSymbol());
    if (!node)
        return;
    // Outside edit mode the node joins the level's scope and the ordered root nodes, as it is
    // created without a parent.
    if (!EditMode::on()) {
        node->setScope(SceneManager::levelScope());
        NodeManager::orderedRootNodes().push_back(node);
    }
    // Placed while it is being set up, before the activation below, so it becomes active at the
    // dispenser's position.
    place(node, owner()->worldPosition());
    const char* path = info.path.c_str();
    const char* last = std::strrchr(path, '.');
    // The node gets the last part of the dotted path: "cave.room.key" gives "key", and a path
    // without a dot is used whole.
    node->setName(last ? last + 1 : path);
    if (UniqueObject* object = node->getComponent<UniqueObject>()) {
        // Overwrites the new node's identity with the stored one, so it stands for the object
        // consumed earlier and not for a new one.
        object->setTemplateName(info.templateName);
        object->setOriginalPath(info.path);
        object->setOriginalLevel(info.level);
    }
    // Comes after position, name and identity, so that whatever reacts to the activation or to the
    // event below finds them set.
    node->setActive(true);
    the<EventManager>()->emitNodeEvent(node, "dispensed", owner());
}

KRN_REGISTER_COMPONENT(DispenseUniqueObjectOnEvent)

} // namespace KRN
