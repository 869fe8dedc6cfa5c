#include "harnesses/Engine.h"

#include "harnesses/Harness.h"

#include "componentsystem/ComponentManager.h"
#include "core/Initializer.h"
#include "core/NodeManager.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "platform/File.h"
#include "platform/Logger.h"
#include "platform/System.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace KRN::Fuzz {

namespace {

std::string bundle() { return workFolder() + "/bundle"; }

std::unique_ptr<LevelState>& levelState()
{
    static std::unique_ptr<LevelState> state;
    return state;
}

} // namespace

void startEngine()
{
    static bool started = false;
    if (started) {
        File::remove(logger.path().c_str());
        return;
    }
    started = true;
    Initializer::Initialize();
    ComponentManager::init();
    for (const auto& p : ComponentManager::pools())
        ComponentManager::setSavedMaxAllocations(p.info->type, 0);
    ComponentManager::recreatePools();
    NodeManager::setSavedMaxAllocations(0);
    Singleton<TaskManager>::instance()->init(1024);

    std::filesystem::create_directories(bundle() + "/data/Tarnvale");
    std::filesystem::create_directories(bundle() + "/data/global");
    System::resetCachedPaths();
    System::setBundleResourceFolder(bundle());
    System::setProjectName("Tarnvale", "Tarnvale");
    logger.start(true);

    Package p;
    p.name = FixedSymbolize("fuzzPackage");
    p.dataFolder = FixedSymbolize((bundle() + "/data/Tarnvale/").c_str());
    p.globalFolder = FixedSymbolize((bundle() + "/data/global/").c_str());
    p.startKind = FixedSymbolize("Level");
    p.startLevel = FixedSymbolize("alpha");
    p.levels = {FixedSymbolize("alpha")};
    p.editable = true;
    PackageManager* packages = Singleton<PackageManager>::instance();
    packages->clear();
    packages->activate(packages->addPackage(p), false);

    levelState() = std::make_unique<LevelState>(std::vector<FixedSymbol>{});
    levelState()->setLevelName(FixedSymbolize("alpha"));
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
}

std::string dataPath(const std::string& relative)
{
    if (relative.rfind("global/", 0) == 0)
        return bundle() + "/data/" + relative;
    return bundle() + "/data/Tarnvale/" + relative;
}

void writeData(const std::string& relative, const std::string& content)
{
    const std::filesystem::path path = dataPath(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void clearData()
{
    std::error_code ec;
    for (const char* folder : {"/data/Tarnvale", "/data/global"}) {
        std::filesystem::remove_all(bundle() + folder, ec);
        std::filesystem::create_directories(bundle() + folder, ec);
    }
}

LevelState* level() { return levelState().get(); }

std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace KRN::Fuzz
