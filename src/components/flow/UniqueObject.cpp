#include "components/flow/UniqueObject.h"

#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/UniqueObjectManager.h"

namespace KRN {

namespace {

// Marks a field of the saved Def as the object's own against its template,
// so the editor writes it with the level.
void overrideDefField(UniqueObject* object, const char* property)
{
    PropertyBase* saved = the<PropertyManager>()->get("UniqueObject::Def", property);
    if (saved && Singleton<TemplateManager>::exists())
        the<TemplateManager>()->setOverridden(object, saved, true);
}

} // namespace

void UniqueObject::declareProperties(ComponentProperties<UniqueObject>& p)
{
    UniqueObjectManager::ObjectAccess& access = UniqueObjectManager::objectAccess();
    access.info = [](const UniqueObject* object) { return object->info(); };
    access.fromComponent = [](const Component* c) { return static_cast<const UniqueObject*>(c); };
    NodeServices::uniqueObjects().gone = [](Node* node) {
        auto* unique = static_cast<UniqueObject*>(node->getComponentByType(UniqueObject::_info.type));
        return unique && !the<UniqueObjectManager>()->isObjectInLevel(unique);
    };
    p.field("originalPath", &UniqueObject::m_originalPath, &Def::originalPath);
    p.field("originalLevel", &UniqueObject::m_originalLevel, &Def::originalLevel);
}

void UniqueObject::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::Created)
        return;
    Node* node = owner();
    node->setPersistent(true);
    m_templateName = FixedSymbol(node->myTemplateName());
    if (m_originalPath.empty()) {
        updateInfo();
    } else if (EditMode::on() && the<SceneManager>()->sceneState() <= SceneManager::SceneStarting &&
               !node->pathByHandle()) {
        // The editor follows renames and moves; the level stays the first one.
        // A path through a node named by handle changes with every load: the
        // object keeps the one it was saved with.
        m_originalPath = FixedSymbol(node->fullName());
        if (Def* saved = static_cast<Def*>(def())) {
            saved->originalPath = m_originalPath;
            overrideDefField(this, "originalPath");
        }
    }
    EventManager* events = the<EventManager>();
    if (Event* pasted = events->getEvent(node->root(), "pasted")) {
        pasted->connectMethod<UniqueObject, &UniqueObject::onPasted>(this);
        events->addSubscriber(this, pasted);
    }
}

void UniqueObject::updateInfo()
{
    m_originalPath = FixedSymbol(owner()->fullName());
    m_originalLevel = FixedSymbol(the<GameStateManager>()->currentStateName());
    if (Def* saved = static_cast<Def*>(def())) {
        saved->originalPath = m_originalPath;
        saved->originalLevel = m_originalLevel;
        overrideDefField(this, "originalPath");
        overrideDefField(this, "originalLevel");
    }
}

void UniqueObject::onPasted(void*) { updateInfo(); }

KRN_REGISTER_COMPONENT(UniqueObject)

} // namespace KRN
