#include "core/SceneManager.h"

#include "Korrin/Korrin.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/AnimationManager.h"
#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "memory/ObjectPool.h"
#include "platform/File.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "ui/korred/GUIManager.h"
#include "ui/korred/WidgetManager.h"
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

enum SceneKind { Objects = 0, Templates = 1, Configuration = 2, Resources = 3, Sync = 4 };
const char* const FileWords[] = {"objects", "templates", "config", "resources", "sync"};

// A statistics value read from data is at most this: pools are twice their
// saved size and handles address 65536 slots.
constexpr unsigned long MaxSavedPoolSize = PoolHandle::MaxSlots / 2;

void emitGlobal(const char* name)
{
    if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
        event->emit(nullptr);
}

bool quitRequested() { return !Korrin::_running; }

// An unsigned count from a statistics attribute: unreadable or negative texts
// give 0, larger ones the maximum.
unsigned long readCount(const char* text, unsigned long maximum)
{
    if (!text)
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || value <= 0)
        return 0;
    return std::min<unsigned long long>(static_cast<unsigned long long>(value), maximum);
}

// How one kind of resource element reaches its manager.
struct ResourceKind {
    const char* name;
    // The kind's folder below a scope's base folder ("" for the base itself).
    const char* folder;
    // Makes the element's definition, requests it and records its scope;
    // empty while the kind has no manager.
    std::function<void(const TiXmlElement*, const char* packageFolder, const char* resourceFolder,
                       const LevelState*, FixedSymbol name, FixedSymbol scope)>
        request;
    std::function<void()> process;
    // False when something of the scope could not be written.
    std::function<bool(TiXmlElement*, FixedSymbol)> save;
};

// What a level's force files are named after: the level state's name (kind,
// point, level); a state the machine did not name goes by its level name.
const char* forceGridLevelName(const LevelState* state)
{
    if (!state)
        return nullptr;
    return state->name().empty() ? state->levelName().c_str() : state->name().c_str();
}

template <typename Manager, typename Def>
void requestDef(Manager* manager, Def* def, FixedSymbol name, FixedSymbol scope)
{
    if (!def)
        return;
    manager->requestResource(name, def);
    // The manager keeps every definition until its pass ends.
    def->scope = scope;
}

// In the order the managers process their requests.
const std::vector<ResourceKind>& resourceKinds()
{
    static const std::vector<ResourceKind> kinds = {
        {"shader", "shaders/",
         [](const TiXmlElement* e, const char* package, const char* resource, const LevelState*, FixedSymbol name,
            FixedSymbol scope) {
             ShaderManager* m = the<ShaderManager>();
             requestDef(m, m->createDefFromXml(e, package, resource), name, scope);
         },
         [] { the<ShaderManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<ShaderManager>()->saveToXml(root, scope);
             return true;
         }},
        {"material", "",
         [](const TiXmlElement* e, const char*, const char*, const LevelState*, FixedSymbol name, FixedSymbol scope) {
             MaterialManager* m = the<MaterialManager>();
             requestDef(m, m->createDefFromXml(e), name, scope);
         },
         [] { the<MaterialManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<MaterialManager>()->saveToXml(root, scope);
             return true;
         }},
        {"texture", "textures/",
         [](const TiXmlElement* e, const char* package, const char* resource, const LevelState*, FixedSymbol name,
            FixedSymbol scope) {
             TextureManager* m = the<TextureManager>();
             requestDef(m, m->createDefFromXml(e, package, resource), name, scope);
         },
         [] { the<TextureManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<TextureManager>()->saveToXml(root, scope);
             return true;
         }},
        {"atlas", "atlases/",
         [](const TiXmlElement* e, const char* package, const char* resource, const LevelState*, FixedSymbol name,
            FixedSymbol scope) {
             TextureAtlasManager* m = the<TextureAtlasManager>();
             requestDef(m, m->createDefFromXml(e, package, resource), name, scope);
         },
         [] { the<TextureAtlasManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<TextureAtlasManager>()->saveToXml(root, scope);
             return true;
         }},
        {"animation", "animations/",
         [](const TiXmlElement* e, const char*, const char*, const LevelState*, FixedSymbol name, FixedSymbol scope) {
             AnimationManager* m = the<AnimationManager>();
             // An element that makes no definition is skipped.
             requestDef(m, m->createDefFromXml(e), name, scope);
         },
         [] { the<AnimationManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<AnimationManager>()->saveToXml(root, scope);
             return true;
         }},
        {"font", "fonts/",
         [](const TiXmlElement* e, const char* package, const char* resource, const LevelState*, FixedSymbol name,
            FixedSymbol scope) {
             FontManager* m = the<FontManager>();
             requestDef(m, m->createDefFromXml(e, package, resource), name, scope);
         },
         [] { the<FontManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<FontManager>()->saveToXml(root, scope);
             return true;
         }},
        {"sound", "sounds/",
         [](const TiXmlElement* e, const char* package, const char* resource, const LevelState*, FixedSymbol name,
            FixedSymbol scope) {
             SoundManager* m = the<SoundManager>();
             requestDef(m, m->createDefFromXml(e, package, resource), name, scope);
         },
         [] { the<SoundManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<SoundManager>()->saveToXml(root, scope);
             return true;
         }},
        {"forcegrid", "",
         [](const TiXmlElement* e, const char*, const char*, const LevelState* state, FixedSymbol name,
            FixedSymbol scope) {
             ForceGridResourceManager* m = the<ForceGridResourceManager>();
             const FixedSymbol suffix = state ? state->forceGridSuffix() : FixedSymbol();
             requestDef(m, m->createDefFromXml(e, suffix, forceGridLevelName(state)), name, scope);
         },
         [] { the<ForceGridResourceManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             const LevelState* state = the<SceneManager>()->currentLevelState();
             return the<ForceGridResourceManager>()->saveToXml(root, scope, forceGridLevelName(state));
         }},
        {"language", "",
         [](const TiXmlElement* e, const char*, const char*, const LevelState*, FixedSymbol name, FixedSymbol scope) {
             LanguageManager* m = the<LanguageManager>();
             requestDef(m, m->createDefFromXml(e), name, scope);
         },
         [] { the<LanguageManager>()->processRequests(); },
         [](TiXmlElement* root, FixedSymbol scope) {
             the<LanguageManager>()->saveToXml(root, scope);
             return true;
         }},
    };
    return kinds;
}

const ResourceKind* findKind(const char* kind)
{
    for (const ResourceKind& k : resourceKinds())
        if (kind && std::strcmp(k.name, kind) == 0)
            return &k;
    return nullptr;
}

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
    if (scope == globalScope() || scope == projectScope())
        return base + (name ? name : "");
    const char* part = scope == levelScope() ? name : scope.c_str();
    if (!PathUtils::isPlainName(part)) {
        KRN_LOG("Scene file name part '%s' is not a plain file name; the file is not used", part ? part : "");
        return {};
    }
    const char* subfolder = scope == levelScope() ? "levels/" : "environments/";
    return base + subfolder + part + "." + (fileWord ? fileWord : "") + ".xml";
}

std::string SceneManager::resourcePath(FixedSymbol scope, FixedSymbol kind, bool packageFolder) const
{
    PackageManager* packages = the<PackageManager>();
    std::string base;
    if (scope == globalScope())
        base = packageFolder ? packages->currentGlobalFolder().c_str() : System::globalResourcePath().c_str();
    else
        base = packageFolder ? packages->currentDataFolder().c_str() : System::projectResourcePath().c_str();
    if (const ResourceKind* k = findKind(kind.c_str()))
        base += k->folder;
    return base;
}

bool SceneManager::readSceneFile(TiXmlDocument& document, const char* path, bool logMissing) const
{
    if (!path || !*path)
        return false;
    bool read;
    if (the<PackageManager>()->isCorePackageActive()) {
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

std::vector<SceneManager::ScopeFile> SceneManager::sceneFiles(const LevelState* state, const char* fileWord,
                                                              bool withGlobalAndProject) const
{
    PackageManager* packages = the<PackageManager>();
    const char* dataFolder = packages->currentDataFolder().c_str();
    std::vector<ScopeFile> files;
    if (withGlobalAndProject) {
        const std::string global = std::string("levels/") + fileWord + ".xml";
        files.push_back({globalScope(), getFilePath(fileWord, packages->currentGlobalFolder().c_str(), global.c_str(),
                                                    globalScope())});
        const std::string project = std::string("project.") + fileWord + ".xml";
        files.push_back({projectScope(), getFilePath(fileWord, dataFolder, project.c_str(), projectScope())});
    }
    if (state) {
        for (FixedSymbol environment : state->environments())
            files.push_back({environment, getFilePath(fileWord, dataFolder, nullptr, environment)});
        files.push_back({levelScope(), getFilePath(fileWord, dataFolder, state->levelName().c_str(), levelScope())});
    }
    files.erase(std::remove_if(files.begin(), files.end(), [](const ScopeFile& f) { return f.path.empty(); }),
                files.end());
    return files;
}

// ---- Loading

void SceneManager::loadResources(const LevelState* state, FixedSymbol kind)
{
    for (const ScopeFile& file : sceneFiles(state, FileWords[Resources], true)) {
        TiXmlDocument document;
        if (!readSceneFile(document, file.path.c_str(), false))
            continue;
        const TiXmlElement* root = document.FirstChildElement();
        for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
            const ResourceKind* k = findKind(e->Value());
            if (!k || (!kind.empty() && std::strcmp(kind.c_str(), k->name) != 0))
                continue;
            const FixedSymbol elementKind = FixedSymbolize(k->name);
            const char* name = e->Attribute("name");
            if (!name || !*name)
                name = e->Attribute("filename");
            if (!name || !*name) {
                KRN_LOG("A %s element of '%s' has neither a name nor a file name; it is skipped", k->name,
                        file.path.c_str());
                continue;
            }
            if (!k->request) {
                KRN_LOG("%s %s of '%s' is skipped: this build has no %s resources", k->name, name, file.path.c_str(),
                        k->name);
                continue;
            }
            const std::string packageFolder = resourcePath(file.scope, elementKind, true);
            const std::string resourceFolder = resourcePath(file.scope, elementKind, false);
            k->request(e, packageFolder.c_str(), resourceFolder.c_str(), state, FixedSymbolize(name), file.scope);
        }
    }
    for (const ResourceKind& k : resourceKinds())
        if (k.process && (kind.empty() || std::strcmp(k.name, kind.c_str()) == 0))
            k.process();
}

bool SceneManager::readStatistics(TiXmlDocument& document) const
{
    const std::string path = std::string(System::projectResourcePath().c_str()) + "project.stats.xml";
    // The statistics belong to the application's own data, whatever package is active.
    return XmlUtils::loadDocument(document, path.c_str(), true) && document.FirstChildElement();
}

unsigned int SceneManager::applyStatistics(const TiXmlDocument& document) const
{
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return NodeManager::DefaultPoolSize;
    if (const TiXmlElement* masks = root->FirstChildElement("renderStats")) {
        RenderManager* render = the<RenderManager>();
        for (const TiXmlElement* m = masks->FirstChildElement(); m; m = m->NextSiblingElement()) {
            const char* text = m->Attribute("mask");
            const uint64_t mask = text ? std::strtoull(text, nullptr, 10) : 0;
            // Twice the counts, in single precision as the statistics were
            // meant; kept within what the capacity can hold.
            const auto doubled = [](const char* value) {
                const float twice = float(readCount(value, 0xffffffffUL)) * 2.0f;
                return twice >= 4294967295.0f ? 0xffffffffu : uint32_t(twice);
            };
            render->registerMask(mask, doubled(m->Attribute("vertexMax")), doubled(m->Attribute("indexMax")));
        }
    }
    if (const TiXmlElement* counts = root->FirstChildElement("componentCounts")) {
        for (const TiXmlElement* c = counts->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const FixedSymbol className = FindFixedSymbol(c->Value());
            const TiXmlAttribute* first = c->FirstAttribute();
            if (!first || !ComponentManager::isRegistered(className))
                continue;
            ComponentManager::setSavedMaxAllocations(ComponentManager::typeSafe(className),
                                                     unsigned(readCount(first->Value(), MaxSavedPoolSize)));
        }
    }
    unsigned int nodePoolSize = NodeManager::DefaultPoolSize;
    if (const TiXmlElement* nodes = root->FirstChildElement("nodeCount")) {
        if (const TiXmlAttribute* first = nodes->FirstAttribute())
            NodeManager::setSavedMaxAllocations(unsigned(readCount(first->Value(), PoolHandle::MaxSlots)));
        // A count that is missing, empty or not positive would leave no room
        // for any node: the default size stands then.
        const unsigned long count = readCount(nodes->Attribute("count"), PoolHandle::MaxSlots);
        if (count > 0)
            nodePoolSize = unsigned(std::min(float(count) * 1.5f, float(PoolHandle::MaxSlots)));
    }
    return nodePoolSize;
}

SceneManager::~SceneManager()
{
    if (Singleton<AnimationManager>::exists() && the<AnimationManager>()->sceneSource() == this)
        the<AnimationManager>()->setSceneSource(nullptr);
}

bool SceneManager::reloadResources(FixedSymbol kind)
{
    if (!m_current)
        return false;
    loadResources(m_current, kind);
    return true;
}

void SceneManager::loadScene(const LevelState* state)
{
    m_sceneState = SceneLoading;
    m_current = state;
    m_unreadFiles.clear();
    // A user package's level that holds more than the pools make room for
    // loads what fits; shipped data must fit its statistics.
    const bool userData = !the<PackageManager>()->isCorePackageActive();
    ComponentManager::setRefuseWhenFull(userData);
    NodeManager::setRefuseWhenFull(userData);
    // The animation manager finds the scopes' folders and reloads through the scene.
    the<AnimationManager>()->setSceneSource(this);

    TiXmlDocument statistics;
    const bool withStatistics = readStatistics(statistics);
    RenderManager* render = the<RenderManager>();
    render->clearFaces();
    loadResources(state, FixedSymbol());
    render->unloadCameras();
    Box2dManager::reset();
    const unsigned int nodePoolSize = withStatistics ? applyStatistics(statistics) : NodeManager::DefaultPoolSize;
    ComponentManager::recreatePools();

    // Templates: passes over every scope's file until nothing is missing or
    // a pass resolves nothing more.
    TemplateManager* templates = the<TemplateManager>();
    templates->setNodeLimit(nodePoolSize);
    {
        std::vector<std::pair<FixedSymbol, std::unique_ptr<TiXmlDocument>>> files;
        for (const ScopeFile& file : sceneFiles(state, FileWords[Templates], true)) {
            auto document = std::make_unique<TiXmlDocument>();
            if (readSceneFile(*document, file.path.c_str(), false))
                files.emplace_back(file.scope, std::move(document));
        }
        int previous = -1;
        for (;;) {
            int missing = 0;
            for (const auto& [scope, document] : files)
                if (const TiXmlElement* root = document->FirstChildElement())
                    missing += templates->parseScene(root->FirstChildElement(), scope);
            if (missing == 0)
                break;
            if (missing == previous) {
                for (Symbol name : templates->missingParents())
                    KRN_LOG("missing template %s", name.c_str());
                break;
            }
            previous = missing;
        }
    }

    ConfigurationManager* config = the<ConfigurationManager>();
    for (const ScopeFile& file : sceneFiles(state, FileWords[Configuration], true)) {
        TiXmlDocument document;
        if (readSceneFile(document, file.path.c_str(), false))
            config->parseScene(document.FirstChildElement()->FirstChildElement(), file.scope, config->rootGroup());
    }
    if (quitRequested())
        return;
    config->loadUserConfig();
    render->loadCameras(userData);
    if (quitRequested())
        return;

    NodeManager::initScene(nodePoolSize);
    the<LanguageManager>()->activate(FixedSymbolize("English"));

    for (const ScopeFile& file : sceneFiles(state, FileWords[Objects], true)) {
        TiXmlDocument document;
        if (!readSceneFile(document, file.path.c_str(), false))
            continue;
        const TiXmlElement* root = document.FirstChildElement();
        for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
            NodeManager::createFromXml(e, file.scope);
    }
    the<SavegameManager>()->loadLevelProgress(state);
    NodeManager::createOrderedRootNodes();

    m_sceneState = SceneObjectsLoaded;
    NodeManager::callInit(InitStage::SceneLoaded);
    the<MusicManager>()->levelLoaded();
    emitGlobal("levelLoaded");

    if (Singleton<Korrin>::instance()->editMode() && the<PackageManager>()->isEditablePackageActive())
        the<PackageManager>()->saveMetaInfo();
}

// ---- Unloading

void SceneManager::unloadCurrentScene()
{
    m_sceneState = SceneUnloading;
    emitGlobal("unloadLevel");
    the<ActionManager>()->killAll();
    the<TaskManager>()->killAll();
    the<ConfigurationManager>()->clear(true);
    the<TemplateManager>()->clear();
    the<PropertyReferenceManager>()->clearPropertyReferenceMap(FixedSymbolize("temp"));
    NodeManager::deleteAll();
    the<EventManager>()->clear();
    the<SoundManager>()->stop();
    the<MusicManager>()->stop();
    ClearSymbols();
}

void SceneManager::shutdown() { unloadCurrentScene(); }

// ---- Saving

bool SceneManager::saveScene(const LevelState* state)
{
    if (!the<SavegameManager>()->user().empty()) {
        the<GUIManager>()->notify(WarnLevel::Error, "Cannot save in sync mode! your changes will be lost. sorry.");
        return false;
    }
    PackageManager* packages = the<PackageManager>();
    if (!packages->isEditablePackageActive()) {
        the<WidgetManager>()->showNewPackageNameDialog();
        return false;
    }
    the<SavegameManager>()->resetUser();
    const char* dataFolder = packages->currentDataFolder().c_str();
    const char* globalFolder = packages->currentGlobalFolder().c_str();
    KRN_LOG("saving to %s", dataFolder);

    // A file that cannot be written does not stop the others.
    bool written = true;
    const auto save = [&](int kind, const char* folder, const char* name, FixedSymbol scope) {
        written = saveToXml(kind, folder, name, scope) && written;
    };
    const auto saveKind = [&](int kind) {
        const std::string global = std::string("levels/") + FileWords[kind] + ".xml";
        const std::string project = std::string("project.") + FileWords[kind] + ".xml";
        save(kind, globalFolder, global.c_str(), globalScope());
        save(kind, dataFolder, project.c_str(), projectScope());
        if (!state)
            return;
        for (FixedSymbol environment : state->environments())
            save(kind, dataFolder, nullptr, environment);
        save(kind, dataFolder, state->levelName().c_str(), levelScope());
    };
    saveKind(Objects);
    if (state)
        save(Sync, dataFolder, state->levelName().c_str(), levelScope());
    saveKind(Templates);
    saveKind(Configuration);
    the<ForceGridResourceManager>()->startSaving();
    saveKind(Resources);
    return written;
}

bool SceneManager::saveToXml(int kind, const char* folder, const char* name, FixedSymbol scope)
{
    const std::string path = getFilePath(FileWords[kind], folder, name, scope);
    if (path.empty())
        return true;
    if (m_unreadFiles.count(path)) {
        const std::string message = "Scene file '" + path + "' could not be read when the level loaded; it is not overwritten";
        KRN_LOG("%s", message.c_str());
        the<GUIManager>()->notify(WarnLevel::Error, message.c_str());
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
        // Fonts, materials, shaders, sounds, textures, atlases, animations,
        // force grids and languages, in that order.
        static const char* const order[] = {"font",    "material", "shader",    "sound",   "texture",
                                            "atlas",   "animation", "forcegrid", "language"};
        for (const char* k : order)
            if (const ResourceKind* r = findKind(k); r && r->save)
                complete = r->save(root, scope) && complete;
        break;
    }
    default:
        break;
    }
    if (!existed && !root->FirstChild())
        return complete;
    // A new level or environment file may need its folder.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        File::createDir(path.substr(0, slash).c_str());
    if (XmlUtils::saveDocument(document))
        return complete;
    KRN_LOG("Cannot write scene file '%s'", path.c_str());
    return false;
}

} // namespace KRN
