/*
 * Brings up a scene without a level by running the steps of a level load once, in a fixed order.
 * Both scopes go through each file-reading step together, global before project: resources first,
 * then configuration, then the nodes of their object files. Only when the nodes of both exist do
 * the init stages and the level-loaded event go out.
 */
#include "Tarnvale/debug/StartupScene.h"

#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/ResourceFiles.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <string>

namespace KorrinGames {

using namespace KRN;

namespace {

template <typename T>
T* the()
{
    return Singleton<T>::instance();
}

// A path is folder, prefix and file word joined with nothing between, so the folder must end in
// its separator. The configuration is "levels/config.xml" under the global folder and
// "project.config.xml" under the project folder.
struct Scope {
    FixedSymbol name;
    std::string folder;
    std::string prefix; // before the kind's file word: "levels/" or "project."
};

void createObjects(const Scope& scope)
{
    TiXmlDocument document;
    const std::string path = scope.folder + scope.prefix + "objects.xml";
    // A scope whose file can't be loaded or has no root element adds no nodes, and the start-up
    // goes on.
    if (!XmlUtils::loadDocument(document, path.c_str(), false) || !document.RootElement())
        return;
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        NodeManager::createFromXml(e, scope.name);
}

} // namespace

void StartupScene::load()
{
    KRN_LOG("Showing the start-up scene (no level to start from)");
    const Scope scopes[] = {
        {FixedSymbolize("global"), System::globalResourcePath().c_str(), "levels/"},
        {FixedSymbolize("project"), System::projectResourcePath().c_str(), "project."},
    };
    SceneManager* scene = the<SceneManager>();
    scene->setSceneState(SceneManager::SceneLoading);
    the<RenderManager>()->clearFaces();

    for (const Scope& s : scopes)
        ResourceFiles::requestFromFile((s.folder + s.prefix + "resources.xml").c_str(), s.name, s.folder.c_str(),
                                       s.folder.c_str());
    the<ShaderManager>()->processRequests();
    the<MaterialManager>()->processRequests();
    the<TextureManager>()->processRequests();
    the<TextureAtlasManager>()->processRequests();
    the<FontManager>()->processRequests();

    // The cameras come from the configuration, so the old ones go before it is read and the new
    // ones are loaded after it.
    the<RenderManager>()->unloadCameras();
    ComponentManager::recreatePools();
    ConfigurationManager* config = the<ConfigurationManager>();
    for (const Scope& s : scopes)
        config->loadSceneFile((s.folder + s.prefix + "config.xml").c_str(), s.name);
    config->loadUserConfig();
    the<RenderManager>()->loadCameras();

    NodeManager::initScene(NodeManager::scenePoolSize());
    for (const Scope& s : scopes)
        createObjects(s);
    NodeManager::createOrderedRootNodes();
    scene->setSceneState(SceneManager::SceneObjectsLoaded);
    // Runs after both scopes have made their nodes, so a component can look for nodes of either
    // scope here. Handlers connected in this stage are in place for the event below.
    NodeManager::callInit(InitStage::SceneLoaded);
    if (Event* loaded = the<EventManager>()->getEvent(FixedSymbolize("levelLoaded")))
        loaded->emit(nullptr);
    the<RenderManager>()->levelLoaded();
    scene->setSceneState(SceneManager::SceneStarting);
    NodeManager::callInit(InitStage::LevelStarted);
    scene->setSceneState(SceneManager::SceneRunning);
}

} // namespace KorrinGames
