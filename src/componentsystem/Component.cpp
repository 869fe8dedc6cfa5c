/*
 * Carries a component through its life and moves its state to and from XML. init records each
 * stage and deInit undoes the component's ties to the managers and frees its slot. The saved state
 * is a Def that the component owns: loadFromXml fills one, applies it with fromDef and keeps it
 * through setDef, and saveToXml writes it out again. Which properties are written depends on
 * whether the component is linked to a template.
 */
#include "componentsystem/Component.h"

#include "base/Initializer.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyRegistrar.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace KRN {

namespace {

// Whether Component::preMain waits in the start-up registrations.
bool g_preMainQueued = false;

// Its initialiser is what queues preMain at start-up. The flag above is constant-initialised, so
// it is already valid when this runs.
const bool g_preMainAdded = Component::registerPreMain();

// Properties take the object as a non-const void pointer; the callers here use the result only to
// read or compare.
void* object(const Component::Def* def) { return const_cast<Component::Def*>(def); }

void writeAttribute(TiXmlElement* element, PropertyBase* property, const Component::Def* def)
{
    // A named local, so that it lives until getString has produced the text; a temporary would be
    // gone before that.
    const StringUtils::ExactFloats exact;
    std::string text;
    property->getString(object(def), text);
    element->SetAttribute(property->name().c_str(), text.c_str());
}

} // namespace

// TemplateManager is addressed by object pointer, so the entry must go before another object can
// take this address.
Component::Def::~Def() { TemplateManager::forget(this); }

Component::~Component() { delete m_def; }

// Queues preMain at most once until it runs; preMain clears the flag, after which it can be queued
// again. The result is constantly true so that the call can initialise a constant.
bool Component::registerPreMain()
{
    (void)g_preMainAdded;
    if (!g_preMainQueued) {
        Initializer::AddInitializer(&Component::preMain);
        g_preMainQueued = true;
    }
    return true;
}

void Component::preMain()
{
    g_preMainQueued = false;
    // The same two names are registered twice: rw describes the live component through its
    // accessors, def the fields of the saved state.
    PropertyRegistrar<Component, Def> p(ClassName);
    p.rw<PropertyType::Name>("name", &Component::name, &Component::setName, FixedSymbolize("unnamed"));
    p.rw("active", &Component::active, &Component::setActive, true);
    p.def<PropertyType::Name>("name", &Def::name);
    p.def("active", &Def::active);
}

void Component::init(void*, InitStage::Enum stage)
{
    m_initStage = stage;
    if (stage == InitStage::Allocated) {
        // Nulled without a delete: a reused slot relies on deInit having freed the former Def.
        m_def = nullptr;
        m_transient = false;
    } else if (stage == InitStage::SceneLoaded) {
        // This only ever switches off: a component saved as inactive stays so on an active node.
        if (m_owner && !m_owner->active())
            setActive(false);
    }
}

void Component::deInit()
{
    TemplateManager::forget(this);
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
    // A task left pending would call into the free slot, or the component
    // that takes it next.
    if (Singleton<TaskManager>::exists())
        Singleton<TaskManager>::instance()->cancelOwnedBy(this);
    // Nulling the pointer afterwards keeps the destructor, or a second deInit, from deleting the
    // Def again.
    delete m_def;
    m_def = nullptr;
    setState(Free);
}

void Component::setActive(bool active) { setState(active ? Active : Inactive); }

void Component::callInit(InitStage::Enum stage)
{
    // Set ahead of the virtual call, so an override sees the new stage even before it calls its
    // base.
    m_initStage = stage;
    init(nullptr, stage);
}

void Component::setOwner(Node* node)
{
    // A non-null node only appends, without leaving a former owner's list or looking for
    // duplicates. To move a component, pass null first and then the new node.
    if (node) {
        m_owner = node;
        node->componentList().push_back(this);
        return;
    }
    if (m_owner) {
        std::vector<Component*>& list = m_owner->componentList();
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end())
            list.erase(it);
    }
    m_owner = nullptr;
}

void Component::setDef(Def* def)
{
    // Takes ownership of def. Giving it the Def it already holds must do nothing, or the delete
    // below would leave m_def dangling.
    if (def == m_def)
        return;
    delete m_def;
    m_def = def;
}

PropertyBase* Component::getProperty(const char* name) const
{
    return ComponentManager::getComponentProperty(className(), name);
}

// ---- Saved state

void Component::fromDef(const Def* def, bool reinit)
{
    if (def) {
        m_name = def->name;
        setActive(def->active);
    }
    // Runs after the fields are copied, so DefApplied code sees the loaded values. It runs for a
    // null def too, with the state left as it was.
    if (reinit)
        init(nullptr, InitStage::DefApplied);
}

void Component::toDef(Def* def)
{
    if (!def)
        return;
    def->name = m_name;
    def->active = active();
}

const Component::Def* Component::defaultDef()
{
    static const Def defaults;
    return &defaults;
}

void Component::readDef(const ComponentInfo* info, const TiXmlElement* element, Def* def)
{
    if (!info || !element || !def)
        return;
    // Driven by the attributes present: a property the element does not mention keeps the value
    // def came with, and an unknown attribute is skipped.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        PropertyBase* property = ComponentManager::getComponentDefProperty(info->name, a->Name());
        if (property && property->typeId() != PropertyType::None)
            property->setString(def, a->Value());
    }
}

void Component::writeDef(const ComponentInfo* info, const Def* def, TiXmlElement* element)
{
    if (!info || !element || !def)
        return;
    // Writes the listed properties with their defaults included, whereas saveDefToXml leaves
    // defaults out.
    std::vector<PropertyBase*> saved;
    ComponentManager::getComponentDefProperties(saved, info->name);
    for (PropertyBase* property : saved)
        if (property->typeId() != PropertyType::None)
            writeAttribute(element, property, def);
}

void Component::xmlToDef(const TiXmlElement* element, Def* def) const { readDef(m_info, element, def); }

void Component::defToXml(const Def* def, TiXmlElement* element) const { writeDef(m_info, def, element); }

void Component::loadFromXml(const TiXmlElement* element)
{
    // The pool found once by type: a load reads thousands of components.
    const ComponentPoolBase* pool = ComponentManager::pool(type());
    Def* def = pool ? pool->createDef(nullptr) : nullptr;
    if (!def)
        return;
    if (element)
        pool->xmlToDef(element, def);
    // Applied before setDef, which deletes the former Def; during the DefApplied stage m_def
    // therefore still points to the former one.
    fromDef(def, true);
    setDef(def);
}

bool Component::saveToXml(TiXmlElement* parent, bool ignoreTemplate)
{
    if (m_transient || !parent)
        return false;
    // A null link makes saveDefToXml compare with the defaults instead of the template's
    // overrides.
    const TemplateLinkInfo* link = ignoreTemplate ? nullptr : TemplateManager::find(this);
    // Saved from the saved state; a component made in code without one is
    // saved from its live state rather than lost.
    Def* made = m_def ? nullptr : createDef();
    Def* def = m_def ? m_def : made;
    bool written = false;
    if (def) {
        // The class name becomes the element's tag, and saveDefToXml refuses a Def without one.
        def->className = className();
        written = saveDefToXml(def, parent, link, false);
    }
    // Only the temporary Def is freed; m_def remains the component's own, and made is null in that
    // case.
    delete made;
    return written;
}

bool Component::saveDefToXml(const Def* def, TiXmlElement* parent, const TemplateLinkInfo* link, bool syncOnly)
{
    if (!def || !parent || def->className.empty())
        return false;
    // Held by a unique_ptr so that the early return for an unchanged component frees it.
    auto element = std::make_unique<TiXmlElement>(def->className.c_str());
    std::vector<PropertyBase*> saved;
    ComponentManager::getComponentDefProperties(saved, def->className);
    if (link) {
        // Sync writing compares with the template's own Def; without one to
        // compare with, the defaults stand in.
        const void* templateDef =
            Singleton<TemplateManager>::exists() ? Singleton<TemplateManager>::instance()->templateDef(link) : nullptr;
        bool any = false;
        for (PropertyBase* property : saved) {
            if (!property->saved() || property->typeId() == PropertyType::None)
                continue;
            bool write;
            // A sync write keeps sync properties that differ from the template's current value; a
            // full write keeps those the link marks as overridden, even if the values happen to be
            // equal.
            if (syncOnly)
                write = property->sync() && (templateDef ? !property->compare(object(def), const_cast<void*>(templateDef))
                                                         : !property->isDefault(object(def)));
            else
                write = link->isOverridden(property);
            if (write) {
                writeAttribute(element.get(), property, def);
                any = true;
            }
        }
        // A templated component that changes nothing leaves no trace.
        if (!any)
            return false;
    } else {
        // Without a link the element is added even when every property is at its default, so the
        // component itself is still recorded.
        for (PropertyBase* property : saved) {
            if (!property->saved() || property->typeId() == PropertyType::None)
                continue;
            if (syncOnly && !property->sync())
                continue;
            if (!property->isDefault(object(def)))
                writeAttribute(element.get(), property, def);
        }
    }
    // Written whenever it is set, overridden or not. It does not count as a change: a linked
    // component with nothing but a name has already returned above.
    if (!def->name.empty())
        element->SetAttribute("name", def->name.c_str());
    // The parent owns the element from here on, hence release.
    parent->LinkEndChild(element.release());
    return true;
}

} // namespace KRN
