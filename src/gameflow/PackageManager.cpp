/*
 * Finds the packages, keeps them in a map by name and tracks which one is active. loadAll fills
 * the map with the shipped packages, then the per-user folders, and last looks up the names
 * remembered in "packages.xml". The active, master, last active and last edited pointers point
 * into that map, so clear resets them with it. activate saves an outgoing editable package,
 * switches the pointer and can then restart the game on the new content. copy writes a new package
 * folder and reads it back through load.
 */
#include "gameflow/PackageManager.h"

#include "base/Fatal.h"
#include "core/ActivePackage.h"
#include "core/EditMode.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelCollection.h"
#include "gameflow/SaveFiles.h"
#include "gameflow/SavegameManager.h"
#include "networking/SteamClient.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace KRN {

namespace {

constexpr const char* PackageFileSuffix = ".package.xml";

// The layers below ask ActivePackage.
const bool g_activePackageAnswered = [] {
    // Runs during static initialisation. The lambdas look the manager up when they are called, so
    // registering them does not need it to exist yet.
    ActivePackage::setAnswers({[] { return the<PackageManager>()->currentDataFolder(); },
                               [] { return the<PackageManager>()->isCorePackageActive(); }});
    return true;
}();

FixedSymbol attributeName(const TiXmlElement* element, const char* attribute)
{
    return FixedSymbolize(element->Attribute(attribute));
}

// A level name read from a user's file: it names level files later.
FixedSymbol plainAttribute(const TiXmlElement* element, const char* attribute)
{
    const char* text = element->Attribute(attribute);
    // A missing or empty attribute gives the empty symbol, so plainName only sees real text.
    return text && *text ? FixedSymbolize(PathUtils::plainName(text).c_str()) : FixedSymbol();
}

// Empty entries are dropped, so "a,,b" gives a and b. With plain set each name goes through
// plainName, as lists from user files need; shipped lists are taken as written.
std::vector<FixedSymbol> levelList(const char* text, bool plain)
{
    std::vector<FixedSymbol> levels;
    for (const std::string& level : StringUtils::splitString(text, ",", true))
        if (!level.empty())
            levels.push_back(FixedSymbolize(plain ? PathUtils::plainName(level.c_str()).c_str() : level.c_str()));
    return levels;
}

// The counterpart of levelList: a and b become "a,b". A level name with a comma in it would read
// back as two levels.
std::string joinLevels(const std::vector<FixedSymbol>& levels)
{
    std::string text;
    for (FixedSymbol level : levels) {
        if (!text.empty())
            text += ",";
        text += level.c_str();
    }
    return text;
}

unsigned long long readUnsigned(const char* text)
{
    // A missing or non-numeric attribute reads as 0, the value that stands for no id in steamId
    // and workshopId.
    return text ? std::strtoull(text, nullptr, 10) : 0;
}

bool packageEditMode() { return EditMode::on(); }

std::string userPackageFolder(FixedSymbol name)
{
    // The name goes into the path unchecked, so callers make sure it is a plain file name.
    return std::string(System::packagePath().c_str()) + name.c_str() + "/";
}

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
        // The listing was asked for a shorter ending, so the full suffix is checked here.
        // "master.package.xml" has 18 characters and the suffix 12, which leaves "master"; a file
        // named just ".package.xml" is refused because its package name would be empty.
        if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, PackageFileSuffix) != 0)
            continue;
        TiXmlDocument document;
        // An unreadable shipped file is passed over here; for "master" that turns fatal at the
        // lookup after the loop.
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
        p.levels = levelList(root->Attribute("levels"), false);
        p.dataFolder = System::projectResourcePath();
        p.globalFolder = System::globalResourcePath();
        // Shipped packages take the version and build of the running game, while load reads them
        // from the user package's own file.
        p.gameVersion = System::versionNumber();
        p.buildNumber = System::buildNumber();
        p.core = true;
        p.editable = false;
        addPackage(p);
    }

    // Adding to a std::map does not move its entries, so this pointer stays good while the user
    // packages are added below.
    m_master = package(FixedSymbolize("master"));
    if (!m_master)
        KRN_FATAL("master package (%spackages/master.package.xml) is missing or corrupt!)", dataFolder.c_str());

    the<SteamClient>()->syncSubscribedPackages();
    onUserPackagesSynced();
    // Comes after the user packages, because the remembered names are looked up in the map and a
    // package not yet in it would be forgotten.
    loadMetaInfo();
    // Covers a first run without "packages.xml" as well as a remembered package that no longer
    // exists.
    if (!m_lastActive)
        m_lastActive = m_master;
}

void PackageManager::loadMetaInfo()
{
    const std::string path = metaInfoPath();
    TiXmlDocument document;
    // Without a readable file the pointers stay as they are, and loadAll then falls back to
    // master.
    if (path.empty() || !SaveFiles::loaded(SaveFiles::load(document, path.c_str())))
        return;
    const TiXmlElement* root = document.FirstChildElement();
    // Names that are no longer packages are ignored.
    m_lastActive = package(FindFixedSymbol(root->Attribute("lastActivePackage")));
    // A package that is no longer editable, for instance under another login, is not taken up as
    // last edited.
    if (Package* edited = package(FindFixedSymbol(root->Attribute("lastEditedPackage"))); edited && edited->editable)
        m_lastEdited = edited;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* element = e->Value();
        // Package entries are elements named "p" plus the package name: "pcave" belongs to "cave".
        if (!element || element[0] != 'p')
            continue;
        if (Package* p = package(FindFixedSymbol(element + 1))) {
            // The level name goes through plainName because it ends up in file names; the kind is
            // taken as it stands.
            p->lastEditedLevelName = plainAttribute(e, "lastEditedLevelName");
            p->lastEditedLevelKind = attributeName(e, "lastEditedLevelKind");
        }
    }
}

Package* PackageManager::load(FixedSymbol name)
{
    // A repeated folder scan does not read known packages from disk again, and a user folder named
    // like a shipped package cannot replace it.
    if (Package* known = package(name))
        return known;
    // Checked before the path is built, so that a name with path parts cannot lead out of the
    // packages folder.
    if (!PathUtils::isPlainName(name.c_str())) {
        KRN_LOG("User package folder '%s' is not a plain file name; it is skipped", name.c_str());
        return nullptr;
    }
    const std::string folder = userPackageFolder(name);
    const std::string info = folder + "info.xml";
    TiXmlDocument document;
    if (!XmlUtils::loadDocumentFromSaveData(document, info.c_str(), false) || !document.FirstChildElement()) {
        // A folder without "info.xml" is passed over silently; the log entry is for a file that
        // exists but cannot be used.
        if (File::exists(info.c_str()))
            KRN_LOG("Package %s: '%s' is not well-formed XML; the package is skipped", name.c_str(), info.c_str());
        return nullptr;
    }
    const TiXmlElement* root = document.FirstChildElement();
    Package p;
    p.name = name;
    p.username = attributeName(root, "username");
    p.steamId = uint32_t(readUnsigned(root->Attribute("steamId")));
    p.gameVersion = attributeName(root, "gameVersion");
    p.buildNumber = attributeName(root, "buildNumber");
    p.friendlyName = attributeName(root, "friendlyName");
    p.startKind = attributeName(root, "startKind");
    p.startLevel = plainAttribute(root, "startLevel");
    p.workshopId = readUnsigned(root->Attribute("workshopId"));
    p.levels = levelList(root->Attribute("levels"), true);
    p.dataFolder = FixedSymbolize(folder.c_str());
    p.globalFolder = FixedSymbolize((folder + "global/").c_str());
    p.core = false;
    const FixedSymbol login = FixedSymbolize(System::systemUsername().c_str());
    SteamClient* steam = the<SteamClient>();
    // Decides who owns the package. With Steam running, a matching account id makes it editable
    // and another nonzero id does not, even if the login name matches. With Steam off, or with id
    // 0, the login name decides. Both ids are compared as 32 bits: a user id of 0x100000005 counts
    // as 5, as it does when save or copy writes it.
    if (steam->initialised() && p.steamId == uint32_t(steam->userId()))
        p.editable = true;
    else if (steam->initialised() && p.steamId != 0)
        p.editable = false;
    else
        p.editable = p.username == login;
    return addPackage(p);
}

void PackageManager::onUserPackagesSynced()
{
    std::vector<std::string> folders;
    File::listFolders(folders, System::packagePath().c_str());
    std::sort(folders.begin(), folders.end());
    // A folder that load refuses returns null, which is ignored here, so one bad package does not
    // stop the others.
    for (const std::string& folder : folders)
        if (folder != "." && folder != "..")
            load(FixedSymbolize(folder.c_str()));
    // There may be no editor, in which case there is no list to refresh.
    if (EditorService* editor = EditMode::editor())
        editor->refreshPackageList();
}

void PackageManager::onUserPackageUpdated(FixedSymbol name)
{
    if (Package* p = package(name))
        the<SavegameManager>()->eraseProgress(p);
}

Package* PackageManager::addPackage(const Package& package)
{
    // The name becomes a folder below the sync path, so it is checked for shipped and user
    // packages alike.
    if (!PathUtils::isPlainName(package.name.c_str())) {
        KRN_LOG("Package name '%s' is not a plain file name; the package is ignored", package.name.c_str());
        return nullptr;
    }
    // emplace leaves an existing entry untouched and returns it with added false, which also skips
    // the sync folder step.
    auto [it, added] = m_packages.emplace(package.name, package);
    if (added && it->second.syncFolder.empty() && !System::syncPath().empty()) {
        const std::string sync = std::string(System::syncPath().c_str()) + package.name.c_str() + "/";
        File::createDir(System::syncPath().c_str());
        // The parent folder is made first, and the path is recorded only when its own folder could
        // be made. Otherwise syncFolder stays empty, as it does without a sync path.
        if (File::createDir(sync.c_str()))
            it->second.syncFolder = FixedSymbolize(sync.c_str());
    }
    return &it->second;
}

void PackageManager::activate(Package* package, bool load)
{
    if (!package)
        return;
    // The outgoing package is written before the pointer moves on. This also happens when the same
    // editable package is activated again.
    if (m_active && m_active->editable)
        save(m_active);
    m_active = package;
    // Activating master leaves the earlier value in place, so the player's last other package
    // stays remembered.
    if (package != m_master && !packageEditMode())
        m_lastActive = package;
    if (package->editable && packageEditMode())
        m_lastEdited = package;
    // m_active is already switched here, so the current folders answer for the new package during
    // the reload. The game states are rebuilt first, then progress is loaded, and the start level
    // comes last.
    if (load) {
        GameStateManager* gameStates = the<GameStateManager>();
        gameStates->loadGameStates();
        if (!packageEditMode())
            the<SavegameManager>()->loadProgress();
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

// Before loadAll, or after clear, m_master is null and this does nothing.
void PackageManager::activateMaster(bool load) { activate(m_master, load); }

void PackageManager::save(Package* package)
{
    if (!package || !package->editable)
        return;
    const std::string path = std::string(package->dataFolder.c_str()) + "info.xml";
    TiXmlDocument document;
    // The existing file is read and changed in place, so attributes not set below, such as the
    // friendly name and the start level, keep their values.
    if (!XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false) || !document.FirstChildElement()) {
        if (File::exists(path.c_str()))
            KRN_LOG("Package %s: '%s' is not well-formed XML; it is not saved", package->name.c_str(), path.c_str());
        return;
    }
    TiXmlElement* root = document.FirstChildElement();
    root->SetAttribute("levels", joinLevels(package->levels).c_str());
    root->SetAttribute("workshopId", std::to_string(package->workshopId).c_str());
    SteamClient* steam = the<SteamClient>();
    // A package without an account id was accepted by login name. It now gets the current user's
    // id, both in memory and in the file, and from then on load goes by the id whenever Steam is
    // running.
    if (steam->initialised() && package->steamId == 0) {
        package->steamId = uint32_t(steam->userId());
        root->SetAttribute("steamId", std::to_string(package->steamId).c_str());
    }
    SaveFiles::save(document, path.c_str());
}

Package* PackageManager::copy(FixedSymbol sourceName, FixedSymbol target, const char* friendlyName)
{
    const Package* source = package(sourceName);
    // Without a per-user packages folder the target path would be relative to the working
    // directory.
    if (!source || !PathUtils::isPlainName(target.c_str()) || System::packagePath().empty()) {
        KRN_LOG("Cannot copy package %s to '%s'", sourceName.c_str(), target.c_str());
        return nullptr;
    }
    const std::string from = source->dataFolder.c_str();
    const std::string to = userPackageFolder(target);
    const std::string toGlobal = to + "global/";
    bool copied = File::copyFolder(to.c_str(), from.c_str(), false, "project.");
    // The copy call stands to the left of &&, so it still runs after an earlier failure. copied
    // ends up false if one of these copies failed, and a folder the source does not have is no
    // failure.
    for (const char* folder : {"environments", "animations"})
        if (File::directoryExists((from + folder).c_str()))
            copied = File::copyFolder(to.c_str(), from.c_str(), folder, false) && copied;
    if (File::directoryExists((std::string(source->globalFolder.c_str()) + "levels").c_str()))
        copied = File::copyFolder(toGlobal.c_str(), source->globalFolder.c_str(), "levels", false) && copied;

    // Made before the loop that copies the levels one by one, even when the source lists no
    // levels.
    File::createDir((to + "levels").c_str());
    File::createDir((to + "forcegrids").c_str());
    // Goes by the package's level list, so level files that lie in the folder but are not listed
    // stay behind.
    for (FixedSymbol level : source->levels)
        LevelCollection::copyLevel(from.c_str(), level.c_str(), to.c_str(), level.c_str());
    if (File::directoryExists((from + "levels/templates").c_str()))
        copied = File::copyFolder((to + "levels/templates").c_str(), (from + "levels/templates").c_str(), true) &&
                 copied;
    // An incomplete copy is logged, and the package is still written and loaded.
    if (!copied)
        KRN_LOG("Package %s: not every file could be copied to '%s'", sourceName.c_str(), to.c_str());

    // Written after the content, because load takes a folder for a package only when it has this
    // file. It is built afresh without a workshopId, which reads back as 0, so the copy is not
    // tied to the source's workshop item.
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("root");
    // The document takes ownership of root and deletes it.
    document.LinkEndChild(root);
    root->SetAttribute("username", System::systemUsername().c_str());
    SteamClient* steam = the<SteamClient>();
    // Without Steam the attribute is left out and reads back as 0, so load recognises the owner by
    // the username written above.
    if (steam->initialised())
        root->SetAttribute("steamId", std::to_string(uint32_t(steam->userId())).c_str());
    root->SetAttribute("gameVersion", source->gameVersion.c_str());
    root->SetAttribute("buildNumber", source->buildNumber.c_str());
    root->SetAttribute("startLevel", source->startLevel.c_str());
    root->SetAttribute("startKind", source->startKind.c_str());
    root->SetAttribute("levels", joinLevels(source->levels).c_str());
    root->SetAttribute("friendlyName", friendlyName ? friendlyName : "");
    if (!SaveFiles::save(document, (to + "info.xml").c_str()))
        return nullptr;
    // load returns the old entry for a name already in the map, so the target has to be a new one,
    // as copyActive makes sure.
    return load(target);
}

Package* PackageManager::copyActive(const char* friendlyName)
{
    if (!m_active)
        return nullptr;
    SteamClient* steam = the<SteamClient>();
    // The login name passes through plainName because it becomes part of a folder name; the
    // account id is digits only.
    const std::string owner = steam->initialised() ? std::to_string(uint32_t(steam->userId()))
                                                   : PathUtils::plainName(System::username().c_str());
    const double now = System::getTime();
    uint64_t pattern = 0;
    static_assert(sizeof pattern == sizeof now);
    // Takes the bits of the double, not its numeric value: a time of 1.0 gives
    // "_3ff0000000000000", and the next try after it "_3ff0000000000001".
    std::memcpy(&pattern, &now, sizeof pattern);
    // Two copies within one clock tick still get two names.
    for (;; ++pattern) {
        char text[64];
        std::snprintf(text, sizeof text, "_%" PRIx64, pattern);
        const FixedSymbol target = FixedSymbolize((owner + text).c_str());
        // Both places are checked, since a folder on disk may have failed to load and so be absent
        // from the map.
        if (!package(target) && !File::exists(userPackageFolder(target).c_str()))
            return copy(m_active->name, target, friendlyName);
    }
}

void PackageManager::clear()
{
    m_packages.clear();
    // These point into the map just emptied and would dangle. With m_active null, the current data
    // and global folders are again those of the application.
    m_active = m_master = m_lastActive = m_lastEdited = nullptr;
}

std::vector<const Package*> PackageManager::offeredPackages() const
{
    std::vector<const Package*> offered;
    // Bound by reference on purpose: offered compares the address with m_master, and the returned
    // pointers must refer to the map's own entries. They hold until clear.
    for (const auto& [name, package] : m_packages)
        if (this->offered(package))
            offered.push_back(&package);
    return offered;
}

Package* PackageManager::package(FixedSymbol name)
{
    // find does not create an entry for an unknown name, as operator[] would.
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

FixedSymbol PackageManager::currentSyncFolder() const { return m_active ? m_active->syncFolder : FixedSymbol(); }

std::string PackageManager::metaInfoPath()
{
    const FixedSymbol folder = System::documentPath();
    // The empty string tells loadMetaInfo and saveMetaInfo that there is nowhere to read or write,
    // and both then do nothing.
    return folder.empty() ? std::string() : std::string(folder.c_str()) + "packages.xml";
}

void PackageManager::saveMetaInfo()
{
    const std::string path = metaInfoPath();
    if (path.empty())
        return;
    // The file is written afresh from what a start reads of it: any other
    // node a damaged or hand-edited file holds (declarations inside the
    // root, stray attributes, a package's element twice) could read back
    // as something else. Entries of packages that are not here now are kept.
    // A damaged file's backup gives the entries, but the file is written.
    TiXmlDocument old;
    // The result is kept, because anything other than a plain successful read forces a write
    // further down.
    const SaveFiles::Read read = SaveFiles::load(old, path.c_str());
    const TiXmlElement* oldRoot = SaveFiles::loaded(read) ? old.FirstChildElement() : nullptr;
    // The document carries the path, which is why the save at the end is given none.
    TiXmlDocument document(path.c_str());
    TiXmlElement* root = static_cast<TiXmlElement*>(document.LinkEndChild(new TiXmlElement("root")));
    // The named attributes in the order the file has them.
    const auto copyAttributes = [](TiXmlElement* to, const TiXmlElement* from,
                                   std::initializer_list<const char*> names) {
        // Attributes outside the given names are dropped, and of a name that occurs twice the
        // first one is kept.
        for (const TiXmlAttribute* a = from->FirstAttribute(); a; a = a->Next())
            for (const char* name : names)
                if (a->NameTStr() == name && !to->Attribute(name))
                    to->SetAttribute(name, from->Attribute(name));
    };
    if (oldRoot) {
        copyAttributes(root, oldRoot, {"lastActivePackage", "lastEditedPackage"});
        // A start takes the last element of a package's name.
        for (const TiXmlElement* e = oldRoot->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* name = e->Value();
            // Drops what loadMetaInfo would pass over, and names that could not be written back as
            // an element.
            if (!name || name[0] != 'p' || !XmlUtils::isElementName(name))
                continue;
            // The earlier element is replaced as a whole rather than merged. loadMetaInfo also
            // overwrites both values from the later element, even where that one lacks an
            // attribute.
            TiXmlElement* child = root->FirstChildElement(name);
            if (child)
                root->RemoveChild(child);
            child = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement(name)));
            copyAttributes(child, e, {"lastEditedLevelName", "lastEditedLevelKind"});
        }
    }
    // Until here the new document reads as the old file does.
    bool changed = read != SaveFiles::Read::Loaded || !oldRoot;
    // Writes and marks a change only when the value is missing or different, so setting equal
    // values does not cause a save.
    const auto set = [&changed](TiXmlElement* element, const char* name, const char* value) {
        const char* old = element->Attribute(name);
        if (old && std::strcmp(old, value) == 0)
            return;
        element->SetAttribute(name, value);
        changed = true;
    };
    // Without a last active package the name copied from the old file stays, and the same goes for
    // the last edited one below.
    if (m_lastActive)
        set(root, "lastActivePackage", m_lastActive->name.c_str());
    if (m_lastEdited)
        set(root, "lastEditedPackage", m_lastEdited->name.c_str());
    // Outside edit mode the current state says nothing about editing, so the entries taken over
    // from the old file stand.
    if (packageEditMode() && m_active && m_active == m_lastEdited) {
        GameStateManager* gameStates = the<GameStateManager>();
        const char* stateName = gameStates->currentStateName().c_str();
        const char* point = std::strchr(stateName, '.');
        // "Level.cave" gives "cave", and a state name without a point gives an empty level name.
        // The package in memory is updated too, so it agrees with the file.
        m_active->lastEditedLevelName = FixedSymbolize(point ? point + 1 : "");
        m_active->lastEditedLevelKind = gameStates->currentLevelKind();
        const std::string childName = std::string("p") + m_active->name.c_str();
        // The "p" in front makes a name that starts with a digit usable, such as the account id
        // names from copyActive. A name with a space still fails, and writing it would leave a
        // file that does not parse.
        if (XmlUtils::isElementName(childName.c_str())) {
            TiXmlElement* child = root->FirstChildElement(childName.c_str());
            if (!child) {
                child = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement(childName.c_str())));
                changed = true;
            }
            set(child, "lastEditedLevelName", m_active->lastEditedLevelName.c_str());
            set(child, "lastEditedLevelKind", m_active->lastEditedLevelKind.c_str());
        } else {
            KRN_LOG("Package %s: its name is no XML element name; its last edited level is not remembered",
                    m_active->name.c_str());
        }
    }
    // Every level load in the editor comes here: a file that already reads
    // as these values keeps its own layout.
    if (changed)
        SaveFiles::save(document);
}

} // namespace KRN
