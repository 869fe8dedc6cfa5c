/*
 * Saves, restores and erases the player's progress for the active package. init() picks the user,
 * erases outdated progress and only then loads the rest. For each level, loadLevelProgress() makes
 * nodes from the user's files or, without a user level file, from the shipped one, and
 * levelLoaded() allows saving again. saveProgress() writes everything back in a fixed order, in
 * which the travelling node must come before the level file. An empty m_user keeps the user's
 * files out of both directions, while m_saveAllowed stops only the saving.
 */
#include "gameflow/SavegameManager.h"

#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/SaveEvents.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelState.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SaveFiles.h"
#include "gameflow/UniqueObjectManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "stats/StatisticsManager.h"
#include "utils/PathUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace KRN {

namespace {

// The save user decides edit mode; the layers below ask EditMode.
const bool g_editModeAnswered = [] {
    // Static initialisation only stores the question; the manager is first asked for when somebody
    // calls it. The bool exists so that this initialiser runs.
    EditMode::setQuery([] { return the<SavegameManager>()->user().empty(); });
    return true;
}();

// Whether a persistent level node came from a save; the kernel's nodes ask.
const bool g_savedProgressAnswered = [] {
    NodeServices::savedProgress().userProgressLoaded = [] { return the<SavegameManager>()->userProgressLoaded(); };
    return true;
}();

void emitSaveEvent(const char* name)
{
    if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
        event->emit(nullptr);
}

// A version text as an integer: "1.25" is 1250; empty is 0.
int versionValue(const char* text)
{
    if (!text || !*text)
        return 0;
    // The cast truncates, so adding 0.5 rounds to the nearest thousandth. Versions compare as
    // decimals: "1.10" is 1100 and lies below "1.9", which is 1900. Parsing stops at a second dot,
    // so "1.2.3" counts as 1200.
    return int(std::strtof(text, nullptr) * 1000.0f + 0.5f);
}

// Only a package's own folder below the per-user "sync/" is ever emptied.
bool recreateSyncFolder(const Package& package)
{
    // With the sync path "sync/" and a package "core", the only folder accepted is "sync/core/".
    // The package's own syncFolder must match this text exactly, or nothing is touched.
    const std::string expected = std::string(System::syncPath().c_str()) + package.name.c_str() + "/";
    if (System::syncPath().empty() || !PathUtils::isPlainName(package.name.c_str()) ||
        expected != package.syncFolder.c_str()) {
        KRN_LOG("Package %s: its sync folder '%s' is not its own folder below '%s'; nothing is erased",
                package.name.c_str(), package.syncFolder.c_str(), System::syncPath().c_str());
        return false;
    }
    // Files that cannot be removed are only logged; the result tells whether the folder could be
    // created, not whether it is empty.
    if (File::directoryExists(expected.c_str()) && !File::removeDir(expected.c_str(), true))
        KRN_LOG("Package %s: not every file of '%s' could be removed", package.name.c_str(), expected.c_str());
    return File::createDir(expected.c_str());
}

std::string transcendingPath() { return SavegameManager::userDataPathPrefix() + "transcending.xml"; }

// The user's level file; empty for a name that is not a plain name.
std::string levelPath(FixedSymbol level)
{
    if (!PathUtils::isPlainName(level.c_str()))
        return {};
    return SavegameManager::userDataPathPrefix() + level.c_str() + ".sync.xml";
}

// Children that no joint holds to the travelling node any more stay in the
// level: they become roots, marked deleted until the node is written.
void detachDisconnectedChildren(Node* node, std::vector<Node*>& detached)
{
    const NodeServices::PhysicsJoint& joints = NodeServices::physicsJoint();
    // Without a registered joint type and both callbacks there is no way to judge a connection, so
    // all children stay with the node.
    const u32 jointType = NodeServices::typeOf(joints.className);
    if (jointType == ComponentInfo::Unregistered || !joints.connectedNode || !joints.jointExists)
        return;
    const std::vector<Node*> children = node->children();
    for (Node* child : children) {
        std::vector<Component*> childJoints;
        child->getComponents(&childJoints, jointType, true, false, true);
        for (Component* joint : childJoints) {
            // The first joint that connects the child to this node decides, and the break below
            // ends the search. A child with no such joint is left attached and travels along.
            if (joints.connectedNode(joint) != node)
                continue;
            if (joints.jointExists(joint)) {
                detachDisconnectedChildren(child, detached);
            } else {
                // The child is now in the root list but still linked to its parent.
                // saveTranscendingNode() cuts that link after the node has been written.
                NodeManager::orderedRootNodes().push_back(child);
                child->setDeleted(true);
                detached.push_back(child);
            }
            break;
        }
    }
}

void writeNode(Node* node, TiXmlElement* root, bool asTranscending)
{
    Node::Def* def = Node::dumpToDef(node, true);
    if (!def)
        return;
    // Only the dumped definition loses its name and gets the flag; the live node keeps its own.
    if (asTranscending) {
        def->name = FixedSymbol();
        def->transcending = true;
    }
    const bool refersToTemplateRoot = the<TemplateManager>()->referencesTemplateRoot(node);
    Node::dynamicDefToXml(def, root, !refersToTemplateRoot, false);
    Node::freeDef(def);
}

// Matches the names setAside() makes, both "user.uo.xml.damaged" and "user.uo.xml.damaged.2", so
// kept-aside files do not pile up in the backup folder.
bool skippedByBackup(const std::string& name) { return name.find(".damaged") != std::string::npos; }

// While it lives, full pools refuse what comes instead of stopping the game:
// the player's save may hold more than the level's statistics make room for.
class RefusingWhatDoesNotFit {
public:
    // The earlier settings are remembered rather than assumed false, so scopes can nest and each
    // exit puts back what it found.
    RefusingWhatDoesNotFit() : m_nodes(NodeManager::refusesWhenFull()), m_components(ComponentManager::refusesWhenFull())
    {
        NodeManager::setRefuseWhenFull(true);
        ComponentManager::setRefuseWhenFull(true);
    }
    ~RefusingWhatDoesNotFit()
    {
        NodeManager::setRefuseWhenFull(m_nodes);
        ComponentManager::setRefuseWhenFull(m_components);
    }
    RefusingWhatDoesNotFit(const RefusingWhatDoesNotFit&) = delete;
    RefusingWhatDoesNotFit& operator=(const RefusingWhatDoesNotFit&) = delete;

private:
    bool m_nodes;
    bool m_components;
};

void collectSubtree(Node* node, std::vector<Node*>& out)
{
    out.push_back(node);
    for (Node* child : node->children())
        collectSubtree(child, out);
}

// The root node of the scope that a saved element of this name stands for.
Node* savedNodesLevelRoot(const char* name, FixedSymbol scope)
{
    // Only a root of the same scope may be replaced. If the name belongs to a child or to another
    // scope, nothing is hidden or destroyed for the saved node.
    Node* node = NodeManager::getNode(name);
    return node && !node->parent() && node->scope() == scope ? node : nullptr;
}

void restoreSavedNode(const TiXmlElement* element, FixedSymbol scope)
{
    const char* name = element->Attribute("name");
    // The level's node gives up its names while the saved one is made, so
    // that the saved one and its children get them.
    Node* replaced = savedNodesLevelRoot(name, scope);
    // The whole subtree is listed before any name is removed, since the same list is needed to
    // give the names back on failure.
    std::vector<Node*> hidden;
    if (replaced)
        collectSubtree(replaced, hidden);
    for (Node* node : hidden)
        NodeManager::removeNodeName(node);
    // The root can be made while something below it is refused, so a non-null result is not
    // enough. If the count was 5 before and is 6 after, the tree is incomplete and is dropped.
    const u32 nodesRefused = NodeManager::refusedCount();
    const u32 componentsRefused = ComponentManager::refusedCount();
    Node* restored = NodeManager::createFromXml(element, scope);
    if (restored && nodesRefused == NodeManager::refusedCount() &&
        componentsRefused == ComponentManager::refusedCount()) {
        // The level's node is destroyed only now that its replacement is known to be whole.
        NodeManager::destroy(replaced, true);
        return;
    }
    KRN_LOG("The saved node '%s' does not fit the level's pools; it is left out", name ? name : "");
    // The partial tree goes first so that its names are free again when the hidden nodes take them
    // back.
    NodeManager::destroy(restored, true);
    for (Node* node : hidden)
        NodeManager::setNodeName(node, node->knownFullName());
}

} // namespace

void SavegameManager::init()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    const bool resetOnStart = config->getValue<bool>(config->getEntry("resetOnStart", "progress"));
    setUser(FixedSymbolize(System::username().c_str()));
    // Erasing has to come before loadProgress(), or the outdated progress would already be in
    // memory. checkVersion() stands first, so it runs even when resetOnStart is set.
    if (!checkVersion() || resetOnStart)
        eraseCorePackageProgress();
    // Cleared before loadProgress() emits its event, so a level that a listener sets there is not
    // wiped.
    m_lastLevelName = m_lastLevelKind = FixedSymbol();
    m_saveAllowed = true;
    if (!m_user.empty())
        loadProgress();
}

void SavegameManager::setUser(FixedSymbol user)
{
    m_user = user;
    if (!user.empty())
        the<StatisticsManager>()->load();
}

bool SavegameManager::checkVersion()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    const ConfigurationManager::Entry* entry = config->getEntry("version", "versionInfo");
    if (!entry)
        return true;
    const FixedSymbol current = System::versionNumber();
    const FixedSymbol compatible = System::compatibleVersion();
    // Without a compatible version the range shrinks to the current version alone.
    const FixedSymbol allowed = compatible.empty() ? current : compatible;
    const std::string savedText = config->getValue<std::string>(entry);
    const int saved = int(config->getValue<float>(entry) * 1000.0f + 0.5f);
    // With 1.2 allowed and 1.5 current, a saved 1.3 gives 1200 <= 1300 <= 1500 and is kept. A
    // saved 1.6 is erased as well: progress from a newer game does not count as compatible.
    const bool keep = versionValue(allowed.c_str()) <= saved && saved <= versionValue(current.c_str());
    KRN_LOG("checking version compatibility: allowed %s, found %s - %s progress.", allowed.c_str(), savedText.c_str(),
            keep ? "keeping" : "erasing");
    return keep;
}

bool SavegameManager::eraseCorePackageProgress()
{
    // Listeners are told while the files still exist; the folders are emptied last.
    eraseProgressEvent.emit();
    the<UniqueObjectManager>()->purgeConsumedObjects();
    for (const auto& [name, package] : the<PackageManager>()->packages())
        if (package.core)
            recreateSyncFolder(package);
    return true;
}

bool SavegameManager::loadProgress()
{
    if (m_user.empty())
        return false;
    // Unique objects come first, so listeners to the event can already rely on them.
    the<UniqueObjectManager>()->load();
    loadProgressEvent.emit();
    return true;
}

FixedSymbol SavegameManager::loadCheckpoint() const { return the<UniqueObjectManager>()->checkpoint().level; }

void SavegameManager::levelLoaded()
{
    // A block set during the previous level must not carry over into this one.
    m_saveAllowed = true;
    EventManager* events = the<EventManager>();
    Event* block = events->getEvent(Symbolize("blockSaveProgress"));
    block->connectMethod<SavegameManager, &SavegameManager::blockSaveProgress>(this);
    events->addSubscriber(this, block);
    Event* unblock = events->getEvent(Symbolize("unblockSaveProgress"));
    unblock->connectMethod<SavegameManager, &SavegameManager::unblockSaveProgress>(this);
    events->addSubscriber(this, unblock);
}

bool SavegameManager::saveProgress(Node* transcendingNode)
{
    bool written = true;
    ConfigurationManager* config = the<ConfigurationManager>();
    // The version entries are written ahead of the user check below, so edit mode and blocked
    // saving still record them.
    if (!System::versionNumber().empty())
        config->setValue("version", System::versionNumber().c_str(), "versionInfo");
    if (!System::buildNumber().empty())
        config->setValue("build", System::buildNumber().c_str(), "versionInfo");
    if (config->userConfigLoaded() && !ConfigurationManager::userConfigPath().empty())
        written = config->saveUserConfig();

    if (!m_saveAllowed || m_user.empty())
        return written;
    const std::string syncFolder = the<PackageManager>()->currentSyncFolder().c_str();
    if (syncFolder.empty()) {
        KRN_LOG("There is no sync folder for the active package; the progress is not saved");
        return false;
    }

    // The call stands left of "&&" here and in the steps below, so each step runs even after an
    // earlier one failed, and the result still remembers the failure.
    written = saveTranscendingNode(transcendingNode) && written;
    // Must run before the level, unique object and scoreboard files are rewritten, so that the
    // backup holds their previous state. The transcending file has already been replaced by now.
    backUp(syncFolder);
    bool progressWritten = true;
    // Passed by reference: a listener that fails clears the flag.
    saveProgressEvent.emit(progressWritten);
    written = progressWritten && written;
    emitSaveEvent("gameSaves");

    const auto* level = dynamic_cast<const LevelState*>(the<GameStateManager>()->currentState());
    // Outside a level state the path stays empty and only the level file is skipped; unique
    // objects and statistics are still saved.
    const std::string path = level ? levelPath(level->levelName()) : std::string();
    if (!path.empty()) {
        TiXmlDocument document(path.c_str());
        TiXmlElement* root = new TiXmlElement("root");
        document.LinkEndChild(root);
        // Relies on saveTranscendingNode() having run: the travelling node is marked deleted by
        // now and is skipped, while children it left behind are unmarked roots and can be written.
        saveUserSyncData(root, SceneManager::levelScope());
        written = SaveFiles::save(document) && written;
    }
    written = the<UniqueObjectManager>()->save() && written;
    written = the<StatisticsManager>()->save() && written;
    return written;
}

bool SavegameManager::saveTranscendingNode(Node* node)
{
    const std::string path = transcendingPath();
    if (!node) {
        // A file left from an earlier save would bring the old node back at the next level load,
        // so no node means no file.
        if (File::exists(path.c_str()) && !File::remove(path.c_str())) {
            KRN_LOG("Cannot remove '%s'", path.c_str());
            return false;
        }
        return true;
    }
    // Replaced, never deleted first: a crash keeps the old node.
    TiXmlDocument document(path.c_str());
    // LinkEndChild() hands the element to the document, which deletes it.
    TiXmlElement* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    // Emitted before the node is dumped, so what handlers change on it still reaches the file.
    emitSaveEvent(SaveEvents::TranscendingNodeSaved);

    std::vector<Node*> detached;
    detachDisconnectedChildren(node, detached);
    writeNode(node, root, true);
    for (Node* child : detached) {
        // Safe to unlink only after writeNode(). The children were put in the root list earlier,
        // so once orphaned and unmarked they are ordinary level roots.
        if (Node* parent = child->parent())
            parent->removeChild(child->handle);
        child->orphan();
        child->setDeleted(false);
    }
    node->setDeleted(true);
    return SaveFiles::save(document);
}

void SavegameManager::saveUserSyncData(TiXmlElement* root, FixedSymbol scope)
{
    // Handlers are told even when there is no element to write to.
    emitSaveEvent(SaveEvents::UserDataSaved);
    if (!root)
        return;
    // Copied: saving may not change the list, but a handler of the event above might have.
    const std::vector<Node*> roots = NodeManager::orderedRootNodes();
    for (Node* node : roots)
        if (node && node->scope() == scope && node->persistent() && !node->deleted())
            writeNode(node, root, false);
}

void SavegameManager::backUp(const std::string& syncFolder)
{
    // The folder must end with a slash: "sync/core/" gives "sync/core/backup", and file names are
    // appended to it directly below as well.
    const std::string backup = syncFolder + "backup";
    if (!File::createDir(backup.c_str())) {
        KRN_LOG("Cannot create the backup folder '%s'", backup.c_str());
        return;
    }
    // Copies are written atomically into this folder too, so an interrupted backup can leave its
    // temporary files here.
    std::vector<std::string> leftovers;
    File::listFiles(leftovers, backup.c_str());
    for (const std::string& name : leftovers)
        if (File::isAtomicTempName(name))
            File::remove((backup + "/" + name).c_str());

    std::vector<std::string> files;
    File::listFiles(files, syncFolder.c_str());
    for (const std::string& name : files) {
        const std::string source = syncFolder + name;
        if (File::isAtomicTempName(name)) {
            // What an interrupted write left behind.
            File::remove(source.c_str());
            continue;
        }
        if (skippedByBackup(name))
            continue;
        // The length test guards size() - 4, which would wrap around for shorter names and make
        // compare() throw. Files without this ending are copied unchecked.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
            // A damaged file never replaces a good backup.
            TiXmlDocument check;
            // Parsed directly instead of through SaveFiles::load(), which would rename a damaged
            // file and report it in the middle of a save.
            if (!SaveFiles::withinSizeLimit(source.c_str()) ||
                !XmlUtils::loadDocumentFromSaveData(check, source.c_str(), false) || !check.FirstChildElement()) {
                KRN_LOG("'%s' does not parse; its backup copy is kept", source.c_str());
                continue;
            }
        }
        // A failed copy is only logged and does not change the result of saveProgress().
        if (!SaveFiles::copy((backup + "/" + name).c_str(), source.c_str()))
            KRN_LOG("Cannot copy '%s' to the backup folder", source.c_str());
    }
}

void SavegameManager::resetLevelProgress()
{
    if (m_user.empty())
        the<UniqueObjectManager>()->reset();
}

bool SavegameManager::loadLevelProgress(const SceneDescription& level)
{
    // Reset before the early returns, so that the previous level's answer does not linger.
    m_userProgressLoaded = false;
    if (!level.hasLevel)
        return false;
    const FixedSymbol scope = SceneManager::levelScope();
    if (!m_user.empty() && !the<PackageManager>()->currentSyncFolder().empty()) {
        const std::string path = levelPath(level.levelName);
        TiXmlDocument document;
        if (!path.empty() && SaveFiles::loaded(SaveFiles::load(document, path.c_str()))) {
            // Set before the nodes are made, because they may ask for it through
            // NodeServices::savedProgress() while being created.
            m_userProgressLoaded = true;
            // A successful load guarantees a root element. Its first child may be null, in which
            // case the loop in loadUserSyncData() does nothing.
            loadUserSyncData(document.FirstChildElement()->FirstChildElement(), scope);
        }
        TiXmlDocument transcending;
        if (SaveFiles::loaded(SaveFiles::load(transcending, transcendingPath().c_str())))
            loadUserSyncData(transcending.FirstChildElement()->FirstChildElement(), scope);
        // The transcending node alone does not count. On a first visit to a level there is no user
        // file, so the travelling node is restored and the shipped nodes are added below.
        if (m_userProgressLoaded)
            return true;
    }
    SceneManager* scene = the<SceneManager>();
    const std::string shipped = scene->getFilePath("sync", level.dataFolder.c_str(), level.levelName.c_str(), scope);
    TiXmlDocument document;
    if (!scene->readSceneFile(document, shipped.c_str(), false, level.userData))
        return false;
    loadSyncData(document.FirstChildElement()->FirstChildElement(), scope);
    return true;
}

void SavegameManager::loadUserSyncData(const TiXmlElement* first, FixedSymbol scope)
{
    // Covers the whole loop: one saved node that does not fit is left out and the next one is
    // still tried.
    RefusingWhatDoesNotFit refusing;
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement())
        restoreSavedNode(e, scope);
}

void SavegameManager::loadSyncData(const TiXmlElement* first, FixedSymbol scope)
{
    // Unlike loadUserSyncData(), this neither replaces nodes of the same name nor changes how full
    // pools react.
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement())
        NodeManager::createFromXml(e, scope);
}

void SavegameManager::eraseProgress(Package* package)
{
    the<StatisticsManager>()->stopGame();
    PackageManager* packages = the<PackageManager>();
    // For a package that is not active only the files go; the event and the unique objects in
    // memory are left alone.
    if (package && package != packages->activePackage()) {
        recreateSyncFolder(*package);
        return;
    }
    // From here the active package is meant, whether given or null. If none is active, the data in
    // memory is still reset and no folder is touched.
    eraseProgressEvent.emit();
    the<UniqueObjectManager>()->purgeConsumedObjects();
    if (Package* active = packages->activePackage())
        recreateSyncFolder(*active);
}

void SavegameManager::resetUser()
{
    // Null selects the active package, so its event and folder are handled before the managers
    // forget the user.
    eraseProgress(nullptr);
    the<UniqueObjectManager>()->removeUser();
    the<StatisticsManager>()->removeUser();
}

std::string SavegameManager::userDataPathPrefix()
{
    // No separator is added: "sync/core/" becomes "sync/core/user.". An empty folder would give
    // the bare "user.", which is why saveProgress() and loadLevelProgress() test the folder first.
    return std::string(the<PackageManager>()->currentSyncFolder().c_str()) + "user.";
}

} // namespace KRN
