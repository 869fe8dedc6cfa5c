/*
 * Keeps configuration values as text in named groups of keyed entries, reads them from XML files
 * and writes those of one scope back. An entry's scope records who set it, which decides both
 * whether a later file may take the key and whether a save picks it up. An entry can also be bound
 * to a property of an object; from then on the object holds the value and currentText reads it
 * from there. The user's options have to be loaded before they can be saved, and clearing the
 * store withdraws that permission.
 */
#include "core/ConfigurationManager.h"

#include "core/PropertyManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/XmlUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <tinyxml.h>
#include <vector>

namespace KRN {

namespace {

FixedSymbol userScope() { return FixedSymbolize("user"); }

const char* orEmpty(const char* text) { return text ? text : ""; }

// The parse error of a document, for a log line.
void logMalformed(const char* what, const char* path, const TiXmlDocument& document, const char* outcome)
{
    KRN_LOG("%s '%s' is not well-formed XML (%s at row %i, col %i); %s", what, path, orEmpty(document.ErrorDesc()),
            document.ErrorRow(), document.ErrorCol(), outcome);
}

} // namespace

void ConfigurationManager::init()
{
    std::srand(static_cast<unsigned>(System::getTime()));
    rootGroup();
    // Stays false until loadUserConfig has finished, so a save requested in between is refused.
    m_userConfigLoaded = false;
    loadUserConfig();
}

void ConfigurationManager::shutdown() { clear(false); }

ConfigurationManager::Group* ConfigurationManager::rootGroup()
{
    if (!m_root) {
        FixedSymbol name = FixedSymbolize("root");
        // The root lives in the same map as the other groups; m_root is only a shortcut to it and
        // must be reset whenever the map is emptied.
        auto& slot = m_groups[name];
        if (!slot) {
            slot = std::make_unique<Group>();
            slot->m_name = name;
        }
        m_root = slot.get();
    }
    return m_root;
}

ConfigurationManager::Group* ConfigurationManager::createGroup(const char* name)
{
    if (!name || !*name)
        return rootGroup();
    FixedSymbol symbol = FixedSymbolize(name);
    // Null, an empty name and "root" all lead to one group, so m_root is set whichever way the
    // root is first asked for.
    if (symbol == FixedSymbolize("root"))
        return rootGroup();
    auto& slot = m_groups[symbol];
    if (!slot) {
        slot = std::make_unique<Group>();
        slot->m_name = symbol;
    }
    return slot.get();
}

ConfigurationManager::Group* ConfigurationManager::getGroup(const char* name)
{
    if (!name || !*name)
        return rootGroup();
    // An unknown name gives null here, where createGroup would add the group.
    auto it = m_groups.find(FindFixedSymbol(name));
    return it == m_groups.end() ? nullptr : it->second.get();
}

ConfigurationManager::Entry* ConfigurationManager::findEntry(Group* group, const char* key)
{
    if (!group || !key)
        return nullptr;
    auto it = group->m_entries.find(FindFixedSymbol(key));
    return it == group->m_entries.end() ? nullptr : it->second.get();
}

ConfigurationManager::Entry* ConfigurationManager::createEntry(const char* key, const char* group, FixedSymbol scope,
                                                               bool show, bool persistent)
{
    if (!key || !*key)
        return nullptr;
    Group* owner = createGroup(group);
    FixedSymbol name = FixedSymbolize(key);
    std::unique_ptr<Entry>& slot = owner->m_entries[name];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->m_key = name;
        slot->m_group = owner;
        slot->m_show = show;
        slot->m_persistent = persistent;
    } else {
        // The first file that sets a key keeps it; the user's own choice
        // takes any key, over a file's default and over an earlier choice.
        if (!scope.empty() && !slot->m_scope.empty() && scope != userScope())
            return nullptr;
        if (!slot->m_binding) {
            slot->m_show = show;
            slot->m_persistent = persistent;
        }
    }
    // A caller without a scope counts as the user, but only on an entry that has no scope yet: a
    // key already scoped by a file keeps that scope.
    if (!scope.empty())
        slot->m_scope = scope;
    else
        claimForUser(slot.get());
    return slot.get();
}

ConfigurationManager::Entry* ConfigurationManager::getEntry(const char* key, const char* group)
{
    return findEntry(getGroup(group), key);
}

bool ConfigurationManager::isXmlEntry(const char* key, const char* group)
{
    const Entry* entry = getEntry(key, group);
    return entry && entry->m_fromFile;
}

void ConfigurationManager::removeValue(const char* key, const char* group)
{
    Group* owner = getGroup(group);
    if (!owner || !key)
        return;
    // The map owns the entry, so pointers to it obtained earlier dangle after this.
    owner->m_entries.erase(FindFixedSymbol(key));
}

ConfigurationManager::Entry* ConfigurationManager::addConfigurationProperty(const char* key, const char* property,
                                                                            void* object, const char* group,
                                                                            bool show, bool persistent)
{
    // Checked before createGroup, so a failed binding leaves no empty group or entry behind.
    PropertyBase* target = property ? Singleton<PropertyManager>::instance()->get(property) : nullptr;
    if (!target || !key || !*key) {
        KRN_LOG("Configuration: cannot bind key '%s' of group '%s' to property '%s': no such property", orEmpty(key),
                group && *group ? group : "root", orEmpty(property));
        return nullptr;
    }
    Group* owner = createGroup(group);
    FixedSymbol name = FixedSymbolize(key);
    std::unique_ptr<Entry>& slot = owner->m_entries[name];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->m_key = name;
        // With no stored value the object starts from the property's default. An existing entry
        // works the other way round: its text is pushed into the object, which is how options
        // loaded before the binding take effect.
        target->setToDefault(object);
    } else {
        const Binding* old = slot->m_binding.get();
        // Rebinding the same value would only round it through its text.
        if (!old || old->property != target || old->object != object)
            target->setString(object, currentText(slot.get()).c_str());
    }
    // The key as the entry holds it: a level symbol would not outlive an unload.
    slot->m_binding.reset(new Binding{target, object, name});
    // The flags given with the binding replace those of the entry, and createEntry leaves them
    // alone while it is bound. The scope is not touched here, although saveToXml selects by it.
    slot->m_show = show;
    slot->m_persistent = persistent;
    slot->m_group = owner;
    return slot.get();
}

// Call this before a bound object is destroyed, as the entries hold a raw pointer to it. Several
// entries may be bound to the same object, so the search does not stop at the first.
void ConfigurationManager::releaseBindings(const void* object)
{
    if (!object)
        return;
    for (auto& group : m_groups)
        for (auto& entry : group.second->m_entries) {
            Entry& e = *entry.second;
            if (e.m_binding && e.m_binding->object == object) {
                // The text has to be taken before the reset, because currentText would otherwise
                // return the older m_value. The entry keeps its last value and can still be saved
                // or bound again.
                e.m_value = currentText(&e);
                e.m_binding.reset();
            }
        }
}

void ConfigurationManager::parseScene(TiXmlElement* first, FixedSymbol scope, Group* group)
{
    Group* current = group ? group : rootGroup();
    for (TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        // An element with child elements is a group, one without is a key. Groups do not nest: in
        // <audio><music><volume value="3"/></music></audio>, volume lands in group music, and
        // audio is created but stays empty.
        if (TiXmlElement* child = element->FirstChildElement()) {
            parseScene(child, scope, createGroup(element->Value()));
            continue;
        }
        const char* show = element->Attribute("show");
        // A missing show attribute means true, which is why saveToXml writes it only when false.
        Entry* entry = setValue(element->Value(), orEmpty(element->Attribute("value")), current->m_name.c_str(), scope,
                                show ? StringUtils::to<bool>(show) : true, false);
        if (entry)
            entry->m_fromFile = true;
    }
}

bool ConfigurationManager::loadSceneFile(const char* path, FixedSymbol scope, bool shippedData)
{
    TiXmlDocument document;
    // Shipped data must be well-formed: its loader stops on a parse error.
    bool read = shippedData ? XmlUtils::loadDocument(document, path, false)
                            : XmlUtils::loadDocumentFromSaveData(document, path, false);
    if (!read) {
        if (document.Error())
            logMalformed("Configuration file", orEmpty(path), document, "skipped");
        return false;
    }
    // The outermost element is just a wrapper: its name is not checked and its children are read
    // into the root group. A document without elements still counts as loaded.
    if (TiXmlElement* first = document.FirstChildElement())
        parseScene(first->FirstChildElement(), scope, rootGroup());
    return true;
}

std::string ConfigurationManager::userConfigPath()
{
    FixedSymbol folder = System::savePath();
    return folder.empty() ? std::string() : std::string(folder.c_str()) + "Options.xml";
}

void ConfigurationManager::loadUserConfig()
{
    std::string path = userConfigPath();
    if (path.empty())
        KRN_LOG("Options: there is no per-user folder; the settings are neither read nor saved");
    else
        readOptions(path);
    // Set even when nothing could be read, since it marks that loading was attempted. Settings
    // changed in such a session can then still be saved.
    m_userConfigLoaded = true;
}

void ConfigurationManager::readOptions(const std::string& path)
{
    TiXmlDocument document;
    // A failure has three outcomes: a malformed file is left in place, an existing but unreadable
    // one is only logged, and a file that is not there is created as an empty document.
    if (XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false)) {
        if (TiXmlElement* first = document.FirstChildElement())
            parseScene(first->FirstChildElement(), userScope(), rootGroup());
        return;
    }
    // A broken file is the user's own: keep it untouched and run on the defaults.
    if (document.Error())
        logMalformed("Options file", path.c_str(), document,
                     "its settings are ignored and the next save of the settings replaces it");
    else if (File::exists(path.c_str()))
        KRN_LOG("Options file '%s' cannot be read; its settings are ignored", path.c_str());
    else if (!XmlUtils::createEmptyDocument(path.c_str()))
        KRN_LOG("Options file '%s' cannot be created", path.c_str());
}

bool ConfigurationManager::saveUserConfig()
{
    // Saving before the load would replace the options on disk with a set that never took them in.
    if (!m_userConfigLoaded)
        return false;
    std::string path = userConfigPath();
    if (path.empty())
        return false;
    TiXmlDocument document(path.c_str());
    TiXmlElement* root = new TiXmlElement("root");
    // The document takes ownership of the element, so it is not deleted here. It is the wrapper
    // that readOptions steps through.
    document.LinkEndChild(root);
    saveToXml(root, userScope());
    if (XmlUtils::saveDocument(document))
        return true;
    KRN_LOG("Options file '%s' cannot be written", path.c_str());
    return false;
}

void ConfigurationManager::saveToXml(TiXmlElement* root, FixedSymbol scope)
{
    if (!root)
        return;
    // Sorting by the text of the names keeps the file's order independent of how the maps iterate.
    auto byText = [](auto* a, auto* b) { return StringUtils::Comparitor()(a->first.c_str(), b->first.c_str()); };
    std::vector<const Groups::value_type*> groups;
    for (const auto& group : m_groups)
        groups.push_back(&group);
    std::sort(groups.begin(), groups.end(), byText);

    for (const Groups::value_type* g : groups) {
        const Group& group = *g->second;
        std::vector<const Group::Entries::value_type*> entries;
        for (const auto& entry : group.m_entries)
            if (entry.second->m_scope == scope)
                entries.push_back(&entry);
        if (entries.empty())
            continue;
        std::sort(entries.begin(), entries.end(), byText);

        // Root keys are written directly beside the group elements; parseScene tells the two apart
        // by whether they have children.
        const bool inRoot = &group == m_root;
        if (!inRoot && !XmlUtils::isElementName(group.m_name.c_str())) {
            KRN_LOG("Configuration: group '%s' is not a valid XML name; its values are not saved",
                    group.m_name.c_str());
            continue;
        }
        // Held by a unique_ptr because the element is dropped if none of its keys has a valid
        // name; release passes it to the root once it is worth keeping.
        std::unique_ptr<TiXmlElement> element;
        if (!inRoot)
            element = std::make_unique<TiXmlElement>(group.m_name.c_str());
        TiXmlElement* parent = inRoot ? root : element.get();
        for (const Group::Entries::value_type* e : entries) {
            const Entry& entry = *e->second;
            if (!XmlUtils::isElementName(entry.m_key.c_str())) {
                KRN_LOG("Configuration: key '%s' of group '%s' is not a valid XML name; it is not saved",
                        entry.m_key.c_str(), group.m_name.c_str());
                continue;
            }
            TiXmlElement* key = new TiXmlElement(entry.m_key.c_str());
            // A bound value is written in the digits it needs to read back.
            const StringUtils::ExactFloats exact;
            key->SetAttribute("value", currentText(&entry).c_str());
            if (!entry.m_show)
                key->SetAttribute("show", "false");
            parent->LinkEndChild(key);
        }
        if (element && element->FirstChildElement())
            root->LinkEndChild(element.release());
    }
}

void ConfigurationManager::clear(bool keepPersistent)
{
    // After a clear the options must be loaded again before a save is accepted, so an emptied
    // store cannot overwrite the file.
    m_userConfigLoaded = false;
    if (!keepPersistent) {
        m_groups.clear();
        // The group it pointed to went with the map; rootGroup builds a new one on the next
        // request.
        m_root = nullptr;
        return;
    }
    for (auto group = m_groups.begin(); group != m_groups.end();) {
        Group::Entries& entries = group->second->m_entries;
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (entry->second->m_persistent) {
                // The value survives but its owner is forgotten. createEntry refuses a file's
                // scope only while another is set, so the next file to name this key can claim it.
                entry->second->m_scope = FixedSymbol();
                ++entry;
            } else {
                entry = entries.erase(entry);
            }
        }
        // The root group stays even when empty, since m_root still points to it.
        if (entries.empty() && group->second.get() != m_root)
            group = m_groups.erase(group);
        else
            ++group;
    }
}

std::string ConfigurationManager::currentText(const Entry* entry)
{
    if (!entry)
        return std::string();
    // While bound, the object's property is the current value and m_value may be out of date.
    if (const Binding* b = entry->m_binding.get())
        return b->property->toString(b->object);
    return entry->m_value;
}

void ConfigurationManager::claimForUser(Entry* entry)
{
    if (entry->m_scope.empty())
        entry->m_scope = userScope();
}

} // namespace KRN
