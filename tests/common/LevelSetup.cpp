/*
 * Sets up the engine's process-wide state for a level test and takes it down again.
 * startLevelEngine readies the pools, points the system paths at `root`, opens the log and
 * activates one package; stopLevelEngine clears the packages and undoes the rest. As all of this
 * lives in singletons and statics, each start needs its stop before the next test. OwnUserFolder
 * changes only the per-user folder, and drops the cached paths after each change so that the new
 * value is read.
 */
#include "common/LevelSetup.h"

#include "Korrin/SceneRegistration.h"
#include "base/Initializer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EditMode.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <cstdlib>

namespace KRN::Test {

Package* startLevelEngine(const std::string& root, const std::string& package)
{
    Initializer::Initialize();
    registerSceneParticipants();
    ComponentManager::init();
    // The saved sizes are zeroed before recreatePools builds the pools again, so that they come
    // out at their default sizes.
    for (const auto& p : ComponentManager::pools())
        ComponentManager::setSavedMaxAllocations(p.info->type, 0);
    ComponentManager::recreatePools();
    NodeManager::setSavedMaxAllocations(0);
    // Cameras keep tasks.
    Singleton<TaskManager>::instance()->init(1024);

    System::resetCachedPaths();
    System::setBundleResourceFolder(root);
    System::setProjectName("Tarnvale", "Tarnvale");
    logger.start(true);

    Package p;
    p.name = FixedSymbolize("testPackage");
    // The folders end in a slash: the package "/tmp/a" gets "/tmp/a/data/Tarnvale/".
    p.dataFolder = FixedSymbolize((package + "/data/Tarnvale/").c_str());
    p.globalFolder = FixedSymbolize((package + "/data/global/").c_str());
    p.startKind = FixedSymbolize("Level");
    p.startLevel = FixedSymbolize("alpha");
    p.levels = {FixedSymbolize("alpha")};
    p.editable = true;
    PackageManager* packages = Singleton<PackageManager>::instance();
    packages->clear();
    // `p` is a local that ends with this function, so activation and the caller use the pointer
    // addPackage gives back.
    Package* added = packages->addPackage(p);
    packages->activate(added, false);
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
    return added;
}

void dropEditor()
{
    // Null when no editor was made; then only the state in EditMode is reset.
    if (EditorService* editor = EditMode::existingEditor())
        editor->drop();
    // A test may have set the editor's mode or mouse there without an editor.
    the<EditMode>()->resetEditor();
}

void stopLevelEngine()
{
    Singleton<PackageManager>::instance()->clear();
    dropEditor();
    logger.stop();
    System::setBundleResourceFolder("");
    System::resetCachedPaths();
}

OwnUserFolder::OwnUserFolder(const std::string& root)
{
    const char* home = std::getenv("XDG_DATA_HOME");
    // Copied before setenv runs, which may invalidate the pointer getenv gave. An unset variable
    // is kept as an empty string.
    m_saved = home ? home : "";
    setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
    System::resetCachedPaths();
}

OwnUserFolder::~OwnUserFolder()
{
    setenv("XDG_DATA_HOME", m_saved.c_str(), 1);
    System::resetCachedPaths();
}

} // namespace KRN::Test
