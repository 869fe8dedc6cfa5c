/*
 * Keeps lists of consumed and stored identities in maps and carries them, with the checkpoint, to
 * and from an XML document. Calls that take an object turn it into an identity through the
 * installed accessor and work on that. Storing needs an earlier registration, because it appends
 * only to lists that exist, while consuming creates its list on demand. Loading starts from a
 * reset and refills each list in file order, so the object consumed last before a save is still
 * the first one dispensed afterwards.
 */
#include "gameflow/UniqueObjectManager.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SaveFiles.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"

#include <tinyxml.h>

#include <algorithm>

namespace KRN {

namespace {

// A linear search that compares all three names, so the same path in another level or with another
// template does not match.
bool holds(const UniqueObjectManager::InfoList& list, const UniqueObjectInfo& info)
{
    return std::find(list.begin(), list.end(), info) != list.end();
}

// A missing attribute becomes the empty symbol, so an element that lacks one still yields an
// identity with that field empty.
FixedSymbol attribute(const TiXmlElement* e, const char* name)
{
    const char* value = e->Attribute(name);
    return value ? FixedSymbolize(value) : FixedSymbol();
}

UniqueObjectInfo readInfo(const TiXmlElement* e)
{
    return UniqueObjectInfo(attribute(e, "levelName"), attribute(e, "path"), attribute(e, "templateName"));
}

// Hands the element back so that creating, filling and linking it fit in one expression. Empty
// names are written as empty attributes and read back as empty symbols.
TiXmlElement* writeInfo(TiXmlElement* e, const UniqueObjectInfo& info)
{
    e->SetAttribute("levelName", info.level.c_str());
    e->SetAttribute("path", info.path.c_str());
    e->SetAttribute("templateName", info.templateName.c_str());
    return e;
}

// LinkEndChild takes ownership of the new element, so it is freed with the document and must not
// be deleted here.
TiXmlElement* appendUo(TiXmlElement* parent, const UniqueObjectInfo& info)
{
    return static_cast<TiXmlElement*>(parent->LinkEndChild(writeInfo(new TiXmlElement("uo"), info)));
}

// The info function must be installed in objectAccess() before the first call, since the pointer
// starts out null.
UniqueObjectInfo infoOf(const UniqueObject* object) { return UniqueObjectManager::objectAccess().info(object); }

} // namespace

UniqueObjectManager::ObjectAccess& UniqueObjectManager::objectAccess()
{
    // Built on the first call, so a class can install its functions during start-up whatever the
    // order in which static objects are initialised.
    static ObjectAccess access;
    return access;
}

void UniqueObjectManager::init() { reset(); }

void UniqueObjectManager::reset()
{
    m_stored.clear();
    purgeConsumedObjects();
    m_storedTemplate.clear();
    m_checkpoint = UniqueObjectInfo();
}

std::string UniqueObjectManager::filePath()
{
    if (the<PackageManager>()->currentSyncFolder().empty())
        return std::string();
    return SavegameManager::userDataPathPrefix() + "uo.xml";
}

// ---- The file

bool UniqueObjectManager::save()
{
    // Template-less storage has no element in the file, so a save followed by a load loses it:
    // load() resets m_stored and has nothing to refill it from.
    const std::string path = filePath();
    if (path.empty()) {
        KRN_LOG("There is no sync folder for the active package; the unique objects are not saved");
        return false;
    }
    TiXmlDocument document(path.c_str());
    TiXmlElement* root = static_cast<TiXmlElement*>(document.LinkEndChild(new TiXmlElement("root")));
    // The path decides whether a checkpoint is set; one with a level but no path is left out, and
    // the next load then leaves the checkpoint empty.
    if (!m_checkpoint.path.empty())
        root->LinkEndChild(writeInfo(new TiXmlElement("checkpoint"), m_checkpoint));
    if (!m_consumed.empty()) {
        TiXmlElement* consumed = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement("consumedUO")));
        // A template whose objects were all dispensed still has its empty list here and is written
        // as an element without children.
        for (const auto& [templateName, list] : m_consumed) {
            auto* t = static_cast<TiXmlElement*>(consumed->LinkEndChild(new TiXmlElement("template")));
            t->SetAttribute("name", templateName.c_str());
            for (const UniqueObjectInfo& info : list)
                appendUo(t, info);
        }
    }
    if (!m_storedTemplate.empty()) {
        TiXmlElement* stored = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement("storedUO")));
        for (const auto& [container, templates] : m_storedTemplate) {
            TiXmlElement* c = static_cast<TiXmlElement*>(stored->LinkEndChild(writeInfo(new TiXmlElement("container"), container)));
            // Registered lists are written even when empty. Without them a container would come
            // back unregistered after a load, and storing into it would do nothing.
            for (const auto& [templateName, list] : templates) {
                auto* t = static_cast<TiXmlElement*>(c->LinkEndChild(new TiXmlElement("template")));
                t->SetAttribute("templateName", templateName.c_str());
                for (const UniqueObjectInfo& info : list)
                    appendUo(t, info);
            }
        }
    }
    return SaveFiles::save(document);
}

void UniqueObjectManager::load()
{
    // Comes before the early return, so without a sync folder the old records are gone as well.
    reset();
    const std::string path = filePath();
    if (path.empty())
        return;
    TiXmlDocument document;
    const SaveFiles::Read read = SaveFiles::load(document, path.c_str());
    if (!SaveFiles::loaded(read)) {
        // A damaged file was set aside and reported by the reader; either way
        // the registry starts empty, with an empty file in place.
        if (read == SaveFiles::Read::Missing)
            KRN_LOG("skipping missing file '%s'", path.c_str());
        TiXmlDocument empty(path.c_str());
        empty.LinkEndChild(new TiXmlElement("root"));
        SaveFiles::save(empty);
        return;
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (const TiXmlElement* checkpoint = root->FirstChildElement("checkpoint"))
        m_checkpoint = readInfo(checkpoint);
    // From the first expected element on, every sibling counts as one.
    if (const TiXmlElement* consumed = root->FirstChildElement("consumedUO")) {
        for (const TiXmlElement* t = consumed->FirstChildElement("template"); t; t = t->NextSiblingElement()) {
            // The list is made even when no "uo" follows. Two elements with the same name append
            // to one list instead of the second replacing the first.
            InfoList& list = m_consumed[attribute(t, "name")];
            for (const TiXmlElement* uo = t->FirstChildElement("uo"); uo; uo = uo->NextSiblingElement())
                list.push_back(readInfo(uo));
        }
    }
    if (const TiXmlElement* stored = root->FirstChildElement("storedUO")) {
        for (const TiXmlElement* c = stored->FirstChildElement("container"); c; c = c->NextSiblingElement()) {
            const UniqueObjectInfo container = readInfo(c);
            // Creates the container's entry, which storeTemplateObject() below must find. The
            // reference stays valid while objects are added, because map entries do not move.
            TemplateLists& templates = m_storedTemplate[container];
            for (const TiXmlElement* t = c->FirstChildElement("template"); t; t = t->NextSiblingElement()) {
                // Must run before the inner loop, as storeTemplateObject() drops an identity whose
                // template has no list. An identity under "A" that names template "B" is kept only
                // if the "B" element came earlier in this container.
                templates.try_emplace(attribute(t, "templateName"));
                // Each identity goes to the list of its own template, when
                // the container has one by now.
                for (const TiXmlElement* uo = t->FirstChildElement("uo"); uo; uo = uo->NextSiblingElement())
                    storeTemplateObject(container, readInfo(uo));
            }
        }
    }
}

void UniqueObjectManager::removeUser()
{
    reset();
    const std::string path = filePath();
    if (!path.empty() && File::exists(path.c_str()))
        File::remove(path.c_str());
}

// ---- Consumed objects

void UniqueObjectManager::consumeObject(UniqueObject* object)
{
    if (object)
        consumeObject(infoOf(object));
}

// The record is appended before the event goes out, so a handler that asks for the count or for
// this identity already sees it.
void UniqueObjectManager::consumeObject(const UniqueObjectInfo& info)
{
    m_consumed[info.templateName].push_back(info);
    // Handlers get a pointer to this local copy: changes they make do not reach the record, and
    // the pointer must not be kept after the call.
    UniqueObjectInfo copy = info;
    if (Event* event = the<EventManager>()->getEvent(Symbolize("consumedUniqueObject")))
        event->emit(&copy);
}

UniqueObjectInfo UniqueObjectManager::dispenseObject(const char* templateName)
{
    // A null name is looked up as the empty one, which is where objects without a template are
    // listed.
    auto it = m_consumed.find(templateName ? templateName : "");
    if (it == m_consumed.end() || it->second.empty())
        return UniqueObjectInfo();
    // Copied before pop_back() destroys the element. With A and then B consumed, the calls return
    // B, then A, then an empty identity; the emptied list stays in the map.
    const UniqueObjectInfo last = it->second.back();
    it->second.pop_back();
    return last;
}

unsigned UniqueObjectManager::numConsumedObjects(const char* templateName) const
{
    auto it = m_consumed.find(templateName ? templateName : "");
    return it == m_consumed.end() ? 0u : unsigned(it->second.size());
}

bool UniqueObjectManager::isObjectConsumed(const UniqueObjectInfo& info) const
{
    auto it = m_consumed.find(info.templateName);
    return it != m_consumed.end() && holds(it->second, info);
}

bool UniqueObjectManager::isObjectConsumed(UniqueObject* object) const { return object && isObjectConsumed(infoOf(object)); }

bool UniqueObjectManager::isObjectConsumed(FixedSymbol path, FixedSymbol templateName) const
{
    auto it = m_consumed.find(templateName);
    if (it == m_consumed.end())
        return false;
    // Compares the path alone within the template's list, so "a/b" consumed in one level also
    // answers true for "a/b" in another.
    return std::any_of(it->second.begin(), it->second.end(), [path](const UniqueObjectInfo& i) { return i.path == path; });
}

void UniqueObjectManager::purgeConsumedObjects() { m_consumed.clear(); }

// ---- Stored objects with templates

void UniqueObjectManager::registerTemplateStorage(const char* templateName, UniqueObject* container)
{
    if (container)
        registerTemplateStorage(templateName, infoOf(container));
}

void UniqueObjectManager::registerTemplateStorage(const char* templateName, const UniqueObjectInfo& container)
{
    // The index operator adds the container if it is new, and try_emplace leaves an existing list
    // untouched, so registering again on every level load keeps what was stored.
    m_storedTemplate[container].try_emplace(FixedSymbolize(templateName));
}

void UniqueObjectManager::storeTemplateObject(const UniqueObjectInfo& container, const UniqueObjectInfo& object)
{
    // Both lookups use find() rather than the index operator, so a failed store does not register
    // the container or the template by accident.
    auto c = m_storedTemplate.find(container);
    if (c == m_storedTemplate.end())
        return;
    auto list = c->second.find(object.templateName);
    if (list != c->second.end())
        list->second.push_back(object);
}

unsigned UniqueObjectManager::numStoredTemplateObjects(const UniqueObjectInfo& container, const char* templateName) const
{
    auto c = m_storedTemplate.find(container);
    if (c == m_storedTemplate.end())
        return 0;
    auto list = c->second.find(templateName ? templateName : "");
    return list == c->second.end() ? 0u : unsigned(list->second.size());
}

bool UniqueObjectManager::isObjectTemplateStored(UniqueObject* object) const
{
    return object && isObjectTemplateStored(infoOf(object));
}

// Walks every list of every container, so the cost grows with all stored objects; the other
// lookups go straight to one container.
bool UniqueObjectManager::isObjectTemplateStored(const UniqueObjectInfo& object) const
{
    for (const auto& [container, templates] : m_storedTemplate)
        for (const auto& [name, list] : templates)
            if (holds(list, object))
                return true;
    return false;
}

void UniqueObjectManager::purgeTemplateObjects(const UniqueObjectInfo& container)
{
    auto c = m_storedTemplate.find(container);
    // The lists themselves go, not just their contents, so each template must be registered again
    // before the container accepts objects.
    if (c != m_storedTemplate.end())
        c->second.clear();
}

// ---- Template-less storage

void UniqueObjectManager::registerStorage(UniqueObject* container)
{
    // An existing entry keeps its objects; only a new container starts with an empty list.
    if (container)
        m_stored.try_emplace(infoOf(container));
}

void UniqueObjectManager::storeObject(const UniqueObjectInfo& container, const UniqueObjectInfo& object)
{
    auto c = m_stored.find(container);
    if (c != m_stored.end())
        c->second.push_back(object);
}

void UniqueObjectManager::storeObject(UniqueObject* container, UniqueObject* object)
{
    if (container && object)
        storeObject(infoOf(container), infoOf(object));
}

bool UniqueObjectManager::isObjectStored(const UniqueObjectInfo& object, const UniqueObjectInfo& container) const
{
    // The container is looked up first and only its own list is searched, so an object stored
    // elsewhere answers false.
    auto c = m_stored.find(container);
    return c != m_stored.end() && holds(c->second, object);
}

bool UniqueObjectManager::isObjectStored(UniqueObject* object, UniqueObject* container) const
{
    if (!object)
        return false;
    if (container)
        return isObjectStored(infoOf(object), infoOf(container));
    // The identity is read once, before the search, rather than again for each container.
    const UniqueObjectInfo info = infoOf(object);
    return std::any_of(m_stored.begin(), m_stored.end(), [&info](const auto& entry) { return holds(entry.second, info); });
}

unsigned UniqueObjectManager::numObjectsStored(UniqueObject* container) const
{
    if (!container)
        return 0;
    auto c = m_stored.find(infoOf(container));
    return c == m_stored.end() ? 0u : unsigned(c->second.size());
}

// ---- Queries over the scene

Node* UniqueObjectManager::find(Symbol level, Symbol path) const
{
    std::vector<Component*> objects;
    // Goes through the components that exist now, not the records, so an object whose level is not
    // loaded is not found even when it was consumed or stored.
    ComponentManager::getComponents(objects, ComponentManager::typeSafe(objectAccess().className));
    for (Component* c : objects) {
        const UniqueObjectInfo info = infoOf(objectAccess().fromComponent(c));
        // The path must match exactly. Both names come from the object's identity, so a node that
        // was renamed or moved is still found under its first path.
        if (info.path == path && (level.empty() || info.level == level))
            return c->owner();
    }
    return nullptr;
}

bool UniqueObjectManager::isObjectInLevel(UniqueObject* object) const
{
    // The null container asks about all template-less storage. A null object is neither consumed
    // nor stored, so the result for it is true.
    return !isObjectConsumed(object) && !isObjectStored(object, nullptr) && !isObjectTemplateStored(object);
}

} // namespace KRN
