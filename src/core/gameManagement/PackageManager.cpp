/*
 * Keeps the packages in a map, with pointers into it for the active, master, last active and last
 * edited ones. loadAll fills the map through addPackage, activate moves the pointers and can have
 * the GameStateManager rebuild its states, and the folder getters answer from the active package.
 * Map entries do not move when others are added, so the pointers hold until clear, which resets
 * them together with the map. loadAll has to come before activateMaster, which does nothing while
 * there is no master.
 */
#include "core/gameManagement/PackageManager.h"

#include "Korrin/Korrin.h"
#include "core/Fatal.h"
#include "core/gameManagement/GameStateManager.h"
#include "platform/File.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace KRN {

namespace {

constexpr const char* PackageFileSuffix = ".package.xml";

FixedSymbol attributeName(const TiXmlElement* element, const char* attribute)
{
    return FixedSymbolize(element->Attribute(attribute));
}

bool editMode() { return Singleton<Korrin>::instance()->editMode(); }

} // namespace

void PackageManager::loadAll()
{
    const std::string dataFolder = System::projectResourcePath().c_str();
    const std::string folder = dataFolder + "packages/";
    std::vector<std::string> files;
    File::listFiles(files, folder.c_str(), "package.xml");
    // Folder listings come in no particular order.
    std::sort(files.begin(), files.end());
    const size_t suffix = std::strlen(PackageFileSuffix);
    for (const std::string& file : files) {
        // The listing is asked for with the shorter ending "package.xml", so the full suffix is
        // tested here: "master.package.xml" leaves the name "master", while "mypackage.xml" is
        // passed over.
        if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, PackageFileSuffix) != 0)
            continue;
        TiXmlDocument document;
        if (!XmlUtils::loadDocument(document, (folder + file).c_str(), false))
            continue;
        const TiXmlElement* root = document.FirstChildElement();
        if (!root)
            continue;
        Package p;
        p.name = FixedSymbolize(file.substr(0, file.size() - suffix).c_str());
        p.friendlyName = attributeName(root, "friendlyName");
        p.startKind = attributeName(root, "startKind");
        p.startLevel = attributeName(root, "startLevel");
        // Empty pieces are dropped, so "meadow,,cave" names two levels.
        for (const std::string& level : StringUtils::splitString(root->Attribute("levels"), ",", true))
            if (!level.empty())
                p.levels.push_back(FixedSymbolize(level.c_str()));
        // The shipped packages share the project's folders and differ in their names, start levels
        // and level lists.
        p.dataFolder = System::projectResourcePath();
        p.globalFolder = System::globalResourcePath();
        p.core = true;
        p.editable = false;
        addPackage(p);
    }

    m_master = package(FixedSymbolize("master"));
    if (!m_master)
        KRN_FATAL("master package (%spackages/master.package.xml) is missing or corrupt!)", dataFolder.c_str());
    // Only an unset pointer falls back to the master, so a package activated earlier stays the
    // last active one.
    if (!m_lastActive)
        m_lastActive = m_master;
}

Package* PackageManager::addPackage(const Package& package)
{
    // The name becomes part of the sync folder's path, so it is tested before anything is stored
    // or created.
    if (!PathUtils::isPlainName(package.name.c_str())) {
        KRN_LOG("Package name '%s' is not a plain file name; the package is ignored", package.name.c_str());
        return nullptr;
    }
    auto [it, added] = m_packages.emplace(package.name, package);
    // Only a new entry without a sync folder of its own gets one: the sync path "sync/" and the
    // package "master" give "sync/master/". If that folder cannot be created, syncFolder stays
    // empty.
    if (added && it->second.syncFolder.empty() && !System::syncPath().empty()) {
        const std::string sync = std::string(System::syncPath().c_str()) + package.name.c_str() + "/";
        File::createDir(System::syncPath().c_str());
        if (File::createDir(sync.c_str()))
            it->second.syncFolder = FixedSymbolize(sync.c_str());
    }
    return &it->second;
}

void PackageManager::activate(Package* package, bool load)
{
    if (!package)
        return;
    // The pointers are set before the load below, because the game states are built from the
    // active package.
    m_active = package;
    // Activating the master, or anything in edit mode, leaves the last active package as it was.
    if (package != m_master && !editMode())
        m_lastActive = package;
    if (package->editable && editMode())
        m_lastEdited = package;
    if (load) {
        GameStateManager* gameStates = Singleton<GameStateManager>::instance();
        // The states come first, since the start level is looked up among them.
        gameStates->loadGameStates();
        gameStates->loadStartLevel();
    }
}

void PackageManager::activate(FixedSymbol name, bool load)
{
    Package* p = package(name);
    if (!p) {
        KRN_LOG("There is no package %s to activate", name.c_str());
        return;
    }
    activate(p, load);
}

void PackageManager::activateMaster(bool load) { activate(m_master, load); }

void PackageManager::clear()
{
    m_packages.clear();
    m_active = m_master = m_lastActive = m_lastEdited = nullptr;
}

Package* PackageManager::package(FixedSymbol name)
{
    auto it = m_packages.find(name);
    return it == m_packages.end() ? nullptr : &it->second;
}

FixedSymbol PackageManager::currentDataFolder() const
{
    return m_active ? m_active->dataFolder : System::projectResourcePath();
}

FixedSymbol PackageManager::currentGlobalFolder() const
{
    return m_active ? m_active->globalFolder : System::globalResourcePath();
}

// Unlike the data and global folders this one has no substitute: without an active package it is
// empty.
FixedSymbol PackageManager::currentSyncFolder() const { return m_active ? m_active->syncFolder : FixedSymbol(); }

std::string PackageManager::metaInfoPath()
{
    const FixedSymbol folder = System::documentPath();
    return folder.empty() ? std::string() : std::string(folder.c_str()) + "packages.xml";
}

void PackageManager::saveMetaInfo()
{
    const std::string path = metaInfoPath();
    if (path.empty())
        return;
    TiXmlDocument document;
    // The existing file is read first so that entries not rewritten below survive, such as the
    // last edited levels of other packages. An unreadable file, or one without a root element, is
    // replaced by a new document.
    if (!XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false) || !document.FirstChildElement()) {
        document = TiXmlDocument();
        document.LinkEndChild(new TiXmlElement("root"));
    }
    // TinyXML keeps a document's file name in its value, and saveDocument is given no path of its
    // own, so the value must be set before saving.
    document.SetValue(path.c_str());
    TiXmlElement* root = document.FirstChildElement();
    if (m_lastActive)
        root->SetAttribute("lastActivePackage", m_lastActive->name.c_str());
    if (m_lastEdited)
        root->SetAttribute("lastEditedPackage", m_lastEdited->name.c_str());
    if (editMode() && m_active && m_active == m_lastEdited) {
        // The package "master" gets the element "pmaster"; the letter in front also keeps a name
        // that begins with a digit valid as an XML element name.
        const std::string childName = std::string("p") + m_active->name.c_str();
        TiXmlElement* child = root->FirstChildElement(childName.c_str());
        if (!child)
            child = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement(childName.c_str())));
        GameStateManager* gameStates = Singleton<GameStateManager>::instance();
        const char* stateName = gameStates->currentStateName().c_str();
        // The first point ends the kind: "Level.meadow" gives "meadow", and "Level.a.b" gives
        // "a.b". A state name without a point, such as "splashScreen", stores an empty level name.
        const char* point = std::strchr(stateName, '.');
        m_active->lastEditedLevelName = FixedSymbolize(point ? point + 1 : "");
        m_active->lastEditedLevelKind = gameStates->currentLevelKind();
        child->SetAttribute("lastEditedLevelName", m_active->lastEditedLevelName.c_str());
        child->SetAttribute("lastEditedLevelKind", m_active->lastEditedLevelKind.c_str());
    }
    if (!XmlUtils::saveDocument(document))
        KRN_LOG("Cannot write '%s'", path.c_str());
}

} // namespace KRN
