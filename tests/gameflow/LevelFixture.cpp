/*
 * Builds a level in a temporary folder for tests to run on, and supplies two small components for
 * its nodes. SetUp starts the engine on that folder and keeps the package and level state it gets.
 * Loading describes this state to the SceneManager, and TearDown unloads it before clearing the
 * managers. Reading and writing share one mapping from short names to real files.
 */
#include "gameflow/LevelFixture.h"

#include "base/Initializer.h"
#include "common/LevelSetup.h"
#include "common/TestSupport.h"
#include "common/TreeDescription.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <sstream>

namespace KRN::Test {

void Crate::declareProperties(ComponentProperties<Crate>& p)
{
    p.field("weight", &Crate::weight, &Def::weight);
    p.field("size", &Crate::size, &Def::size);
    p.field("slots", &Crate::slots, &Def::slots);
}

u32& Crate::constructed()
{
    // A function-local static is initialised at its first use, so the Crate constructor can count
    // at any time.
    static u32 count = 0;
    return count;
}

void Lamp::declareProperties(ComponentProperties<Lamp>& p) { p.field("brightness", &Lamp::brightness, &Def::brightness); }

KRN_REGISTER_COMPONENT(Crate)
KRN_REGISTER_COMPONENT(Lamp)

void LevelTest::SetUp()
{
    m_root = makeTempDir("level");
    m_package = startLevelEngine(m_root);
    m_state = std::make_unique<LevelState>(std::vector<FixedSymbol>{FixedSymbolize("hills"), FixedSymbolize("coast")});
    m_state->setLevelName(FixedSymbolize("alpha"));
}

void LevelTest::TearDown()
{
    // The scene goes first, while the package and configuration it was loaded with still exist. A
    // test may have unloaded already, so this also runs with no scene loaded.
    unload();
    Singleton<PackageManager>::instance()->clear();
    Singleton<ConfigurationManager>::instance()->clear(false);
    Singleton<PropertyReferenceManager>::instance()->clear();
    dropEditor();
    logger.stop();
    System::setBundleResourceFolder("");
    System::resetCachedPaths();
    removeTree(m_root);
}

std::string LevelTest::path(const std::string& relative) const
{
    // Searching from position 0 matches a prefix only: "global/levels/objects.xml" stays below
    // "data/", while "levels/alpha.objects.xml" goes below "data/Tarnvale/".
    if (relative.rfind("global/", 0) == 0)
        return m_root + "/data/" + relative;
    return m_root + "/data/Tarnvale/" + relative;
}

void LevelTest::write(const std::string& relative, const std::string& content) const
{
    writeFile(path(relative), content);
}

std::string LevelTest::read(const std::string& relative) const { return readFile(path(relative)); }

std::string LevelTest::log() { return readFile(logger.path()); }

void LevelTest::makeShipped()
{
    m_package->core = true;
    m_package->editable = false;
}

void LevelTest::load() { Singleton<SceneManager>::instance()->loadScene(describeScene(m_state.get())); }

void LevelTest::unload() { Singleton<SceneManager>::instance()->unloadCurrentScene(); }

std::string LevelTest::describeTree() { return KRN::Test::describeTree(); }

} // namespace KRN::Test
