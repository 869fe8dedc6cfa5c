/*
 * Walks the step lists of SceneStep to load and unload a scene: steps known here run in a switch,
 * the rest go to callbacks that other layers put into sceneParticipants(). Loading and saving
 * build their paths with the same getFilePath and the same global, project, environment, level
 * order. LoadRun carries the statistics and the node pool size from one load step to the next.
 * While a load or save runs, m_working points to its description, so that resource callbacks
 * asking for a folder get that scene's package. readSceneFile remembers files that exist but could
 * not be read, and saveToXml refuses to overwrite those.
 */
#include "core/SceneManager.h"

#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/PropertyReference.h"
#include "core/SceneParticipants.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "memory/ObjectPool.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/PathUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace KRN {

namespace {

// The values are indexes into FileWords, so both lists must keep the same order. The load steps
// handled here read the first four kinds; Sync is written by saveScene, for the level scope alone.
enum SceneKind { Objects = 0, Templates = 1, Configuration = 2, Resources = 3, Sync = 4 };
const char* const FileWords[] = {"objects", "templates", "config", "resources", "sync"};

// A statistics value read from data is at most this: pools are twice their
// saved size and handles address 65536 slots.
constexpr unsigned long MaxSavedPoolSize = PoolHandle::MaxSlots / 2;

// An event that getEvent does not find is passed over silently, so a load or unload goes on when
// nothing has defined "levelLoaded" or "unloadLevel".
void emitGlobal(const char* name)
{
    if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
        event->emit(nullptr);
}

// An unsigned count from a statistics attribute: unreadable or negative texts
// give 0, larger ones the maximum.
unsigned long readCount(const char* text, unsigned long maximum)
{
    if (!text)
        return 0;
    errno = 0;
    char* end = nullptr;
    // Parsing stops at the first character that is not a digit, so "12abc" counts as 12. A text
    // without a leading number leaves end at text and gives 0.
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || value <= 0)
        return 0;
    // The value is positive here, so the cast keeps it. With a maximum of 65536, "70000" gives
    // 65536; a number too large for long long has already been held at that type's largest value
    // and ends at the maximum too.
    return std::min<unsigned long long>(static_cast<unsigned long long>(value), maximum);
}

// Runs a participant's step; a slot nobody filled is a layer this build
// does without.
void runParticipant(SceneStep::Id step, const SceneStepContext& context)
{
    if (const SceneParticipants::Step& slot = sceneParticipants().steps[step])
        slot(context);
}

void editorError(const char* text) { Notices::notify(WarnLevel::Error, text); }

// Called before the step runs, so the last name an observer received is the step in progress or
// the one at which the load stopped.
void observe(SceneStep::Id step)
{
    if (const auto& observer = sceneParticipants().observer)
        observer(SceneStep::name(step));
}

// The scene a load or save works on, for as long as it runs.
class WorkingScene {
public:
    // Keeps a pointer, not a copy, so the description must outlive this object. The previous value
    // is remembered because uses nest: loadScene sets the slot, and its LoadResources step calls
    // loadResources, which sets it again.
    WorkingScene(const SceneDescription*& slot, const SceneDescription& scene) : m_slot(slot), m_previous(slot)
    {
        slot = &scene;
    }
    // Restoring in the destructor covers the early returns too, such as a load stopped by a quit
    // request; otherwise the slot would keep pointing to a description that may be gone.
    ~WorkingScene() { m_slot = m_previous; }
    WorkingScene(const WorkingScene&) = delete;
    WorkingScene& operator=(const WorkingScene&) = delete;

private:
    const SceneDescription*& m_slot;
    const SceneDescription* m_previous;
};

} // namespace

// Interned on each call, never cached: shut-down frees every fixed name, and
// a later start-up in the same process interns them anew.
FixedSymbol SceneManager::globalScope() { return FixedSymbolize("global"); }

FixedSymbol SceneManager::projectScope() { return FixedSymbolize("project"); }

FixedSymbol SceneManager::levelScope() { return FixedSymbolize("level"); }

// ---- Paths and files

std::string SceneManager::getFilePath(const char* fileWord, const char* folder, const char* name,
                                      FixedSymbol scope) const
{
    const std::string base = folder ? folder : "";
    // These two scopes take the name as it stands, without the plain-name check: callers pass
    // fixed names such as "levels/objects.xml", whose slash the check would refuse. A null name
    // gives the folder alone.
    if (scope == globalScope() || scope == projectScope())
        return base + (name ? name : "");
    // An environment is its own scope, so its file is named after the scope and the name argument
    // is ignored; callers pass null for it.
    const char* part = scope == levelScope() ? name : scope.c_str();
    if (!PathUtils::isPlainName(part)) {
        KRN_LOG("Scene file name part '%s' is not a plain file name; the file is not used", part ? part : "");
        return {};
    }
    // With folder "data/" and word "objects", the level "cave" gives
    // "data/levels/cave.objects.xml" and the environment "forest" gives
    // "data/environments/forest.objects.xml". The folder must already end with a slash, as none is
    // added.
    const char* subfolder = scope == levelScope() ? "levels/" : "environments/";
    return base + subfolder + part + "." + (fileWord ? fileWord : "") + ".xml";
}

std::string SceneManager::resourcePath(FixedSymbol scope, FixedSymbol kind, bool packageFolder) const
{
    // The scene being worked on goes before the current one. This matters for a save, whose
    // description is never stored in m_current and may name another package.
    return resourcePath(m_working ? m_working : currentScene(), scope, kind, packageFolder);
}

std::string SceneManager::resourcePath(const SceneDescription* scene, FixedSymbol scope, FixedSymbol kind,
                                       bool packageFolder) const
{
    const bool global = scope == globalScope();
    std::string base;
    if (packageFolder && scene)
        base = global ? scene->globalFolder : scene->dataFolder;
    else
        base = global ? System::globalResourcePath().c_str() : System::projectResourcePath().c_str();
    // A kind that is not found adds no subfolder, so the result is then the plain base folder of
    // the scope.
    if (const SceneResource::Kind k = SceneResource::find(kind.c_str()); k != SceneResource::Count)
        base += SceneResource::folder(k);
    return base;
}

// Besides reading, this keeps m_unreadFiles up to date, which is why that set is mutable. A file
// that reads well is taken out again, so one repaired on disk before a resource reload can be
// saved afterwards.
bool SceneManager::readSceneFile(TiXmlDocument& document, const char* path, bool logMissing, bool userData) const
{
    if (!path || !*path)
        return false;
    bool read;
    if (!userData) {
        read = XmlUtils::loadDocument(document, path, logMissing);
    } else {
        read = XmlUtils::loadDocumentFromSaveData(document, path, logMissing);
        if (!read && document.Error())
            KRN_LOG("Scene file '%s' is not well-formed XML (%s at row %i, col %i); it is skipped", path,
                    document.ErrorDesc(), document.ErrorRow(), document.ErrorCol());
    }
    // The parser accepts a file cut off after its declaration.
    if (read && !document.FirstChildElement()) {
        KRN_LOG("Scene file '%s' has no root element; it is skipped", path);
        // Treating the file as unread also sends it into the branch below that protects it: a file
        // cut off before its root element is not replaced by the next save.
        read = false;
    }
    // A file that is there but could not be read holds the user's work: the
    // scene save must not replace it with what the level shows without it.
    if (read)
        m_unreadFiles.erase(path);
    else if (File::exists(path) && !File::directoryExists(path))
        m_unreadFiles.insert(path);
    return read;
}

// The order of the result is the order in which the loaders handle the files, from the widest
// scope to the level itself. saveScene lists the same names on its own, so a change to the naming
// here has to be made there as well.
std::vector<SceneManager::ScopeFile> SceneManager::sceneFiles(const SceneDescription& scene, const char* fileWord,
                                                              bool withGlobalAndProject) const
{
    const char* dataFolder = scene.dataFolder.c_str();
    std::vector<ScopeFile> files;
    if (withGlobalAndProject) {
        const std::string global = std::string("levels/") + fileWord + ".xml";
        files.push_back(
            {globalScope(), getFilePath(fileWord, scene.globalFolder.c_str(), global.c_str(), globalScope())});
        const std::string project = std::string("project.") + fileWord + ".xml";
        files.push_back({projectScope(), getFilePath(fileWord, dataFolder, project.c_str(), projectScope())});
    }
    if (scene.hasLevel) {
        for (FixedSymbol environment : scene.environments)
            files.push_back({environment, getFilePath(fileWord, dataFolder, nullptr, environment)});
        files.push_back({levelScope(), getFilePath(fileWord, dataFolder, scene.levelName.c_str(), levelScope())});
    }
    // getFilePath answers an unusable name with an empty path. Dropping such entries here spares
    // the loaders a check, and the remaining files keep their order.
    files.erase(std::remove_if(files.begin(), files.end(), [](const ScopeFile& f) { return f.path.empty(); }),
                files.end());
    return files;
}

// ---- Loading

void SceneManager::loadResources(const SceneDescription& scene, FixedSymbol kind)
{
    // The request and process callbacks may ask resourcePath for folders while they run. On a
    // reload outside loadScene nothing else would have set the working scene.
    const WorkingScene working(m_working, scene);
    for (const ScopeFile& file : sceneFiles(scene, FileWords[Resources], true)) {
        TiXmlDocument document;
        if (!readSceneFile(document, file.path.c_str(), false, scene.userData))
            continue;
        const TiXmlElement* root = document.FirstChildElement();
        for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
            const SceneResource::Kind k = SceneResource::find(e->Value());
            // Skips elements of unknown type, and on a reload of one kind the elements of all the
            // others.
            if (k == SceneResource::Count || (!kind.empty() && std::strcmp(kind.c_str(), SceneResource::name(k)) != 0))
                continue;
            const char* kindName = SceneResource::name(k);
            const FixedSymbol elementKind = FixedSymbolize(kindName);
            // The name under which the resource is requested; the file name stands in when the
            // element has no name of its own.
            const char* name = e->Attribute("name");
            if (!name || !*name)
                name = e->Attribute("filename");
            if (!name || !*name) {
                KRN_LOG("A %s element of '%s' has neither a name nor a file name; it is skipped", kindName,
                        file.path.c_str());
                continue;
            }
            // Looked up for each element, so a kind without a callback costs one log line for each
            // of its elements while the other kinds still load.
            const auto& request = sceneParticipants().resources[k].request;
            if (!request) {
                KRN_LOG("%s %s of '%s' is skipped: this build has no %s resources", kindName, name, file.path.c_str(),
                        kindName);
                continue;
            }
            // Both folders are handed over, that of the package and that of the application, so
            // the choice between them is left to the callback. The scene is passed explicitly, so
            // the answer does not depend on m_working.
            const std::string packageFolder = resourcePath(&scene, file.scope, elementKind, true);
            const std::string resourceFolder = resourcePath(&scene, file.scope, elementKind, false);
            request(e, packageFolder.c_str(), resourceFolder.c_str(), scene, FixedSymbolize(name), file.scope);
        }
    }
    // Runs only after the files of every scope have been read, so each process callback finds all
    // requests of this call already made. It is called even when no element asked for its kind.
    for (int k = 0; k < SceneResource::Count; ++k) {
        const auto& process = sceneParticipants().resources[k].process;
        if (process && (kind.empty() || std::strcmp(SceneResource::name(SceneResource::Kind(k)), kind.c_str()) == 0))
            process();
    }
}

bool SceneManager::readStatistics(TiXmlDocument& document) const
{
    const std::string path = std::string(System::projectResourcePath().c_str()) + "project.stats.xml";
    // The statistics belong to the application's own data, whatever package is active.
    return XmlUtils::loadDocument(document, path.c_str(), true) && document.FirstChildElement();
}

// Has two kinds of result: render masks and saved pool sizes are passed on to their owners at
// once, while the node pool size is only returned, because the template and node pool steps need
// it later.
unsigned int SceneManager::applyStatistics(const TiXmlDocument& document) const
{
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return NodeManager::DefaultPoolSize;
    const auto& registerMask = sceneParticipants().registerRenderMask;
    if (const TiXmlElement* masks = root->FirstChildElement("renderStats"); masks && registerMask) {
        for (const TiXmlElement* m = masks->FirstChildElement(); m; m = m->NextSiblingElement()) {
            const char* text = m->Attribute("mask");
            const uint64_t mask = text ? std::strtoull(text, nullptr, 10) : 0;
            // Twice the counts, in single precision as the statistics were
            // meant; kept within what the capacity can hold.
            const auto doubled = [](const char* value) {
                // A float holds whole numbers exactly only up to 16777216, so larger counts may be
                // rounded before they are doubled.
                const float twice = float(readCount(value, 0xffffffffUL)) * 2.0f;
                // The limit is tested before the conversion because turning a float too large for
                // uint32_t into one is undefined. "1000" gives 2000; "3000000000" would double to
                // 6000000000 and gives 0xffffffff.
                return twice >= 4294967295.0f ? 0xffffffffu : uint32_t(twice);
            };
            registerMask(mask, doubled(m->Attribute("vertexMax")), doubled(m->Attribute("indexMax")));
        }
    }
    if (const TiXmlElement* counts = root->FirstChildElement("componentCounts")) {
        for (const TiXmlElement* c = counts->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const FixedSymbol className = FindFixedSymbol(c->Value());
            // The count is the value of the first attribute, whatever its name. Elements without
            // attributes and names that are not registered component classes are skipped, since
            // typeSafe is asked for registered classes only.
            const TiXmlAttribute* first = c->FirstAttribute();
            if (!first || !ComponentManager::isRegistered(className))
                continue;
            ComponentManager::setSavedMaxAllocations(ComponentManager::typeSafe(className),
                                                     unsigned(readCount(first->Value(), MaxSavedPoolSize)));
        }
    }
    unsigned int nodePoolSize = NodeManager::DefaultPoolSize;
    // Two values are read from this element: the first attribute becomes the saved maximum, and
    // the attribute named "count" decides the pool size. They are the same one only if "count"
    // comes first.
    if (const TiXmlElement* nodes = root->FirstChildElement("nodeCount")) {
        if (const TiXmlAttribute* first = nodes->FirstAttribute())
            NodeManager::setSavedMaxAllocations(unsigned(readCount(first->Value(), PoolHandle::MaxSlots)));
        // A count that is missing, empty or not positive would leave no room
        // for any node: the default size stands then.
        const unsigned long count = readCount(nodes->Attribute("count"), PoolHandle::MaxSlots);
        // The pool gets half as much again as the saved count, up to the handle limit: 1000 gives
        // 1500, while 50000 would give 75000 and is held at 65536.
        if (count > 0)
            nodePoolSize = unsigned(std::min(float(count) * 1.5f, float(PoolHandle::MaxSlots)));
    }
    return nodePoolSize;
}

// Hands this object to detachResourceSource before it goes, so that a holder of its
// SceneResourceSource pointer can let go of it.
SceneManager::~SceneManager()
{
    if (const auto& detach = sceneParticipants().detachResourceSource)
        detach(this);
}

bool SceneManager::reloadResources(FixedSymbol kind)
{
    if (!m_current)
        return false;
    // A copy: the current scene may be forgotten while its resources reload.
    const SceneDescription scene = *m_current;
    loadResources(scene, kind);
    return true;
}

// What the steps of one load hand on to the later ones.
struct SceneManager::LoadRun {
    // One context serves the whole load, so what BeginLoad puts into it, such as userData, reaches
    // the participants of the later steps.
    SceneStepContext context;
    TiXmlDocument statistics;
    bool withStatistics = false;
    unsigned int nodePoolSize = NodeManager::DefaultPoolSize;
};

void SceneManager::loadScene(const SceneDescription& scene)
{
    const WorkingScene working(m_working, scene);
    LoadRun run;
    run.context.scene = this;
    run.context.description = &scene;
    for (SceneStep::Id step : SceneStep::loadOrder()) {
        observe(step);
        // StopIfQuitting is the only step that returns false. What the earlier steps loaded stays
        // in place, and the refuse-when-full settings remain as BeginLoad left them.
        if (!runLoadStep(step, run))
            return;
    }
    // From here on content asks for nodes, components and tasks as the game
    // runs: one that finds its pool full is refused and the game goes on.
    ComponentManager::setRefuseWhenFull(true);
    NodeManager::setRefuseWhenFull(true);
    the<TaskManager>()->setRefuseWhenFull(true);
}

bool SceneManager::runLoadStep(SceneStep::Id step, LoadRun& run)
{
    const SceneDescription& scene = *run.context.description;
    switch (step) {
    case SceneStep::BeginLoad: {
        m_sceneState = SceneLoading;
        m_current = scene;
        // Cleared at the start of a load and not at unload, so the set describes the level now
        // being read. It has to happen before any step that reads scene files, or their failures
        // would be forgotten and a save could overwrite them.
        m_unreadFiles.clear();
        // A user package's level that holds more than the pools make room
        // for loads what fits; shipped data must fit its statistics.
        const bool userData = scene.userData;
        run.context.userData = userData;
        ComponentManager::setRefuseWhenFull(userData);
        NodeManager::setRefuseWhenFull(userData);
        the<TaskManager>()->setRefuseWhenFull(userData);
        break;
    }
    case SceneStep::ReadStatistics:
        run.withStatistics = readStatistics(run.statistics);
        break;
    case SceneStep::LoadResources:
        loadResources(scene, FixedSymbol());
        break;
    case SceneStep::ApplyStatistics:
        if (run.withStatistics)
            run.nodePoolSize = applyStatistics(run.statistics);
        break;
    case SceneStep::RecreatePools:
        ComponentManager::recreatePools();
        break;
    case SceneStep::Templates:
        // The node limit for templates and the size of the node pool are the same number, so
        // ApplyStatistics must run before this step and SizeNodePool. Without statistics both use
        // the default size.
        loadTemplates(scene, run.nodePoolSize);
        break;
    case SceneStep::Configuration: {
        ConfigurationManager* config = the<ConfigurationManager>();
        // A successful readSceneFile guarantees a root element, which is why the root is used
        // below without a test. A root without children passes null to parseScene.
        for (const ScopeFile& file : sceneFiles(scene, FileWords[Configuration], true)) {
            TiXmlDocument document;
            if (readSceneFile(document, file.path.c_str(), false, scene.userData))
                config->parseScene(document.FirstChildElement()->FirstChildElement(), file.scope, config->rootGroup());
        }
        break;
    }
    case SceneStep::StopIfQuitting: {
        // Without such a callback the load is never stopped here.
        const auto& quitRequested = sceneParticipants().quitRequested;
        return !(quitRequested && quitRequested());
    }
    case SceneStep::UserOptions:
        the<ConfigurationManager>()->loadUserConfig();
        break;
    case SceneStep::SizeNodePool:
        NodeManager::initScene(run.nodePoolSize);
        break;
    case SceneStep::Objects: {
        // Lives until the end of this case, so it spans the creation of the nodes of every scope.
        const TemplateManager::Instancing instancing(Singleton<TemplateManager>::instance());
        for (const ScopeFile& file : sceneFiles(scene, FileWords[Objects], true)) {
            TiXmlDocument document;
            if (!readSceneFile(document, file.path.c_str(), false, scene.userData))
                continue;
            const TiXmlElement* root = document.FirstChildElement();
            for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
                NodeManager::createFromXml(e, file.scope);
        }
        break;
    }
    case SceneStep::OrderRoots:
        NodeManager::createOrderedRootNodes();
        break;
    case SceneStep::SceneLoaded:
        // Set before callInit, so that init code asking for sceneState, and nodes created by it,
        // already see the stage the scene has reached.
        m_sceneState = SceneObjectsLoaded;
        NodeManager::callInit(InitStage::SceneLoaded);
        break;
    case SceneStep::LevelLoadedEvent:
        emitGlobal("levelLoaded");
        break;
    default:
        // Steps that belong to other layers end up here. They cannot stop the load, as nothing
        // they return is looked at.
        runParticipant(step, run.context);
        break;
    }
    return true;
}

// Passes over every scope's file until nothing is missing or a pass
// resolves nothing more.
void SceneManager::loadTemplates(const SceneDescription& scene, unsigned int nodePoolSize)
{
    TemplateManager* templates = the<TemplateManager>();
    templates->setNodeLimit(nodePoolSize);
    // The parsed documents are kept for the whole function because each pass goes through them
    // again; reading the files anew would repeat the disk access and the log lines.
    std::vector<std::pair<FixedSymbol, std::unique_ptr<TiXmlDocument>>> files;
    for (const ScopeFile& file : sceneFiles(scene, FileWords[Templates], true)) {
        auto document = std::make_unique<TiXmlDocument>();
        if (readSceneFile(*document, file.path.c_str(), false, scene.userData))
            files.emplace_back(file.scope, std::move(document));
    }
    // No count can equal -1, so the first pass is never mistaken for one that made no progress.
    int previous = -1;
    for (;;) {
        int missing = 0;
        // A template may come before its parent, even in an earlier file, so one pass may not
        // resolve everything. Each pass adds up what parseScene still reports missing over all
        // files.
        for (const auto& [scope, document] : files)
            if (const TiXmlElement* root = document->FirstChildElement())
                missing += templates->parseScene(root->FirstChildElement(), scope);
        if (missing == 0)
            break;
        // The same count twice in a row means the rest cannot be resolved. Counts of 5, 2, 0 end
        // without a message; 5, 2, 2 end after the third pass, and the parents still missing are
        // logged.
        if (missing == previous) {
            for (Symbol name : templates->missingParents())
                KRN_LOG("missing template %s", name.c_str());
            break;
        }
        previous = missing;
    }
}

// ---- Unloading

void SceneManager::unloadCurrentScene()
{
    SceneStepContext context;
    context.scene = this;
    // Null when no scene was loaded or its owner is gone, so participants of the unload steps must
    // expect a missing description. This function does not clear m_current itself.
    context.description = currentScene();
    for (SceneStep::Id step : SceneStep::unloadOrder()) {
        observe(step);
        switch (step) {
        case SceneStep::BeginUnload:
            m_sceneState = SceneUnloading;
            break;
        case SceneStep::UnloadLevelEvent:
            emitGlobal("unloadLevel");
            break;
        case SceneStep::KillTasks:
            the<TaskManager>()->killAll();
            break;
        case SceneStep::ClearConfiguration:
            the<ConfigurationManager>()->clear(true);
            break;
        case SceneStep::ClearTemplates:
            the<TemplateManager>()->clear();
            break;
        case SceneStep::ClearTemporaryReferences:
            the<PropertyReferenceManager>()->clearPropertyReferenceMap(FixedSymbolize("temp"));
            break;
        case SceneStep::DeleteNodes:
            NodeManager::deleteAll();
            break;
        case SceneStep::ClearEvents:
            the<EventManager>()->clear();
            break;
        case SceneStep::ClearNames:
            // Frees the level's interned names, so the steps that drop the holders of such names
            // have to come earlier in the unload order.
            ClearSymbols();
            break;
        default:
            runParticipant(step, context);
            break;
        }
    }
}

// The whole unload order runs even when no scene was ever loaded.
void SceneManager::shutdown() { unloadCurrentScene(); }

// ---- Saving

bool SceneManager::saveScene(const SceneDescription& scene)
{
    if (scene.saveUser) {
        editorError("Cannot save in sync mode! your changes will be lost. sorry.");
        return false;
    }
    if (!scene.editable) {
        // The dialog is only asked for. This save ends here with false and writes nothing,
        // whatever the user then chooses.
        if (const auto& ask = sceneParticipants().askForNewPackageName)
            ask();
        return false;
    }
    // Comes after both refusals, so a refused save leaves the save user's state as it was.
    if (const auto& reset = sceneParticipants().resetSaveUser)
        reset();
    const WorkingScene working(m_working, scene);
    const char* dataFolder = scene.dataFolder.c_str();
    const char* globalFolder = scene.globalFolder.c_str();
    KRN_LOG("saving to %s", dataFolder);

    // A file that cannot be written does not stop the others.
    bool written = true;
    m_unwrittenFiles.clear();
    // saveToXml must stay on the left of the &&: the other way round, the first failure would keep
    // all later files from being written.
    const auto save = [&](int kind, const char* folder, const char* name, FixedSymbol scope) {
        written = saveToXml(kind, folder, name, scope) && written;
    };
    // Writes one kind for all scopes under the names that sceneFiles reads. Without a level only
    // the global and project files are written.
    const auto saveKind = [&](int kind) {
        const std::string global = std::string("levels/") + FileWords[kind] + ".xml";
        const std::string project = std::string("project.") + FileWords[kind] + ".xml";
        save(kind, globalFolder, global.c_str(), globalScope());
        save(kind, dataFolder, project.c_str(), projectScope());
        if (!scene.hasLevel)
            return;
        for (FixedSymbol environment : scene.environments)
            save(kind, dataFolder, nullptr, environment);
        save(kind, dataFolder, scene.levelName.c_str(), levelScope());
    };
    saveKind(Objects);
    if (scene.hasLevel)
        save(Sync, dataFolder, scene.levelName.c_str(), levelScope());
    saveKind(Templates);
    saveKind(Configuration);
    // Each kind is told once that a save begins, because its save callback then runs once for
    // every scope's resource file and could not tell the first call from the others.
    for (const SceneParticipants::Resource& kind : sceneParticipants().resources)
        if (kind.startSave)
            kind.startSave();
    saveKind(Resources);
    if (!m_unwrittenFiles.empty()) {
        // With three files in the list the text names the first and adds "and 2 more files". The
        // list holds only files whose writing failed; a file refused because it was unread has
        // already given its own error in saveToXml.
        std::string message = "The level is not saved: cannot write '" + m_unwrittenFiles.front() + "'";
        if (m_unwrittenFiles.size() > 1)
            message += " and " + std::to_string(m_unwrittenFiles.size() - 1) + " more files";
        editorError(message.c_str());
    }
    return written;
}

bool SceneManager::saveToXml(int kind, const char* folder, const char* name, FixedSymbol scope)
{
    const std::string path = getFilePath(FileWords[kind], folder, name, scope);
    // A level or environment name that is not plain has been logged by getFilePath. There is no
    // file to write, so it does not count as a failure.
    if (path.empty())
        return true;
    // The lookup works because loading and saving build the path with the same getFilePath: the
    // strings must match character for character.
    if (m_unreadFiles.count(path)) {
        const std::string message = "Scene file '" + path + "' could not be read when the level loaded; it is not overwritten";
        KRN_LOG("%s", message.c_str());
        editorError(message.c_str());
        return false;
    }
    // Only whether the file exists matters: its content is replaced.
    const bool existed = File::exists(path.c_str());
    if (!existed)
        KRN_LOG("skipping missing file '%s'", path.c_str());

    TiXmlDocument document(path.c_str());
    TiXmlElement* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    // A part that could not be written (a force file) fails the save; the
    // file itself is still written.
    bool complete = true;
    switch (kind) {
    case Objects:
        NodeManager::saveToXml(root, scope, false);
        break;
    case Sync:
        NodeManager::saveToXml(root, scope, true);
        break;
    case Templates:
        the<TemplateManager>()->saveToXml(root, scope);
        break;
    case Configuration:
        the<ConfigurationManager>()->saveUserConfig();
        the<ConfigurationManager>()->saveToXml(root, scope);
        break;
    case Resources: {
        // The callback stands on the left of the &&, so the remaining kinds are still added to the
        // file after one has failed.
        for (SceneResource::Kind k : SceneResource::saveOrder())
            if (const auto& save = sceneParticipants().resources[k].save)
                complete = save(root, scope) && complete;
        break;
    }
    default:
        break;
    }
    // A file that does not exist is not created just to hold an empty root. An existing one is
    // written even when empty, or content deleted in the editor would return with the next load.
    if (!existed && !root->FirstChild())
        return complete;
    // A new level or environment file may need its folder.
    const size_t slash = path.rfind('/');
    // For "data/levels/cave.objects.xml" this asks for the folder "data/levels". A path without a
    // slash has no folder to create.
    if (slash != std::string::npos)
        File::createDir(path.substr(0, slash).c_str());
    // The document got its path in the constructor, so no file name is passed here. A file written
    // in full still gives false when one of its parts was incomplete.
    if (XmlUtils::saveDocument(document))
        return complete;
    KRN_LOG("Cannot write scene file '%s'", path.c_str());
    m_unwrittenFiles.push_back(path);
    return false;
}

} // namespace KRN
