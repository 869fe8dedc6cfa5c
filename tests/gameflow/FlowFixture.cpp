#include "gameflow/FlowFixture.h"

#include "Korrin/Korrin.h"
#include "common/TestSupport.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "platform/os/System.h"
#include "stats/StatisticsManager.h"

#include <cstdlib>

namespace KRN::Test {

LevelState* FlowGame::createLevelState(FixedSymbol name, FixedSymbol kind, FixedSymbol group)
{
    const std::vector<FixedSymbol> environments = Singleton<GameStateManager>::instance()->getEnvironmentGroup(group.c_str());
    if (make)
        return make(name, kind, environments);
    auto* state = new LevelState(environments);
    state->setLevelName(name);
    state->setKind(kind);
    return state;
}

void FlowTest::SetUp()
{
    const char* home = std::getenv("XDG_DATA_HOME");
    m_savedDataHome = home ? home : "";
    m_user = makeTempDir("user");
    setenv("XDG_DATA_HOME", m_user.c_str(), 1);
    LevelTest::SetUp();
    MainLoop::setRunning(true);
    m_package->levels.clear();
    // Scoreboards and values of earlier tests would be saved with this one's progress.
    Singleton<StatisticsManager>::destroyInstance();
    m_saves = Singleton<SavegameManager>::instance();
    m_gameStates = Singleton<GameStateManager>::instance();
    m_gameStates->setGame(&m_game);
    m_gameStates->init();
}

void FlowTest::TearDown()
{
    m_gameStates->shutdown();
    Singleton<GameStateManager>::destroyInstance();
    Singleton<Korrin>::instance()->setPaused(false);
    Singleton<Korrin>::instance()->setTimeScale(1.0f);
    LevelTest::TearDown();
    Singleton<SavegameManager>::destroyInstance();
    Singleton<StatisticsManager>::destroyInstance();
    setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
    System::resetCachedPaths();
    removeTree(m_user);
}

void FlowTest::writeLevel(const std::string& name, const std::string& kind, const std::string& objects,
                          const std::string& envs)
{
    write("levels/" + name + ".desc.xml",
          "<root><kind value=\"" + kind + "\"/><envs value=\"" + envs + "\"/></root>");
    write("levels/" + name + ".objects.xml", "<root>" + objects + "</root>");
    m_package->levels.push_back(FixedSymbolize(name.c_str()));
}

std::string FlowTest::userPath(const std::string& relative) const { return m_user + "/Tarnvale/" + relative; }

void FlowTest::writeVersion(const std::string& version, const std::string& compatible)
{
    std::string content = "<root><versionNumber value=\"" + version + "\"/>";
    if (!compatible.empty())
        content += "<compatibleVersion value=\"" + compatible + "\"/>";
    write("versionInfo.xml", content + "</root>");
    System::resetCachedPaths();
    System::setBundleResourceFolder(m_root);
    System::setProjectName("Tarnvale", "Tarnvale");
}

void FlowTest::play() { m_saves->setUser(FixedSymbolize(System::username().c_str())); }

std::string FlowTest::syncFolder() const { return m_package->syncFolder.c_str(); }

} // namespace KRN::Test
