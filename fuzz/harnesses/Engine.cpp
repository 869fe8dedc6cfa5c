#include "harnesses/Engine.h"

#include "harnesses/Harness.h"

#include "common/LevelSetup.h"
#include "gameflow/LevelState.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace KRN::Fuzz {

namespace {

std::string bundle() { return workFolder() + "/bundle"; }
// The user package lies apart from the application's folders, as a
// downloaded package does.
std::string package() { return workFolder() + "/package"; }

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
    // A per-user folder of the process's own: fuzzers running side by side
    // would read each other's options, and the user's own files stay apart.
    const std::string home = workFolder() + "/home";
    std::filesystem::create_directories(home + "/share");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
    std::filesystem::create_directories(bundle() + "/data/Tarnvale");
    std::filesystem::create_directories(package() + "/data/Tarnvale");
    std::filesystem::create_directories(package() + "/data/global");
    // The application's statistics size the node pool a level load builds
    // (15,000 nodes without them) to what a fuzzed level can use; a user
    // package's level that holds more loads what fits.
    std::ofstream(bundle() + "/data/Tarnvale/project.stats.xml") << "<root><nodeCount count=\"1000\" /></root>\n";
    Test::startLevelEngine(bundle(), package());
    levelState() = std::make_unique<LevelState>(std::vector<FixedSymbol>{});
    levelState()->setLevelName(FixedSymbolize("alpha"));
}

std::string dataPath(const std::string& relative)
{
    if (relative.rfind("global/", 0) == 0)
        return package() + "/data/" + relative;
    return package() + "/data/Tarnvale/" + relative;
}

std::string applicationPath(const std::string& relative) { return bundle() + "/data/Tarnvale/" + relative; }

void writeData(const std::string& relative, const std::string& content)
{
    const std::filesystem::path path =
        relative.rfind("application/", 0) == 0 ? applicationPath(relative.substr(12)) : dataPath(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void clearData()
{
    std::error_code ec;
    for (const char* folder : {"/data/Tarnvale", "/data/global"}) {
        std::filesystem::remove_all(package() + folder, ec);
        std::filesystem::create_directories(package() + folder, ec);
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
