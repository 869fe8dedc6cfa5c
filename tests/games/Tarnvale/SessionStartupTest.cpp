// The session's progress file across two start-ups in one process: each
// start-up connects it to the save-game manager once, each shut-down lets go.
// The engine is shut down whole each time, as the application does, so the
// tests after this one start it afresh.
#include "Tarnvale/SingleplayerSession.h"

#include "common/ComponentSupport.h"
#include "common/LevelSetup.h"
#include "common/TestSupport.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace KRN;
using KorrinGames::SingleplayerSession;

namespace {

std::size_t sessionConnections()
{
    return SavegameManager::saveProgressEvent.numConnections() + SavegameManager::loadProgressEvent.numConnections() +
           SavegameManager::eraseProgressEvent.numConnections();
}

} // namespace

TEST(SingleplayerSessionStartUp, ASecondStartUpConnectsTheProgressFileAgainAndSavesOnce)
{
    const std::string root = KRN::Test::makeTempDir("sessionRestart");
    KRN::Test::startLevelEngine(root);
    EXPECT_EQ(sessionConnections(), 3u);
    KRN::Test::stopLevelEngine();
    KRN::Test::shutDownEngine();
    EXPECT_EQ(sessionConnections(), 0u) << "shut-down lets go";

    Package* package = KRN::Test::startLevelEngine(root);
    ASSERT_EQ(SavegameManager::saveProgressEvent.numConnections(), 1u);
    EXPECT_EQ(sessionConnections(), 3u);
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    SingleplayerSession::progressData.lives = 4;
    const std::string path = std::string(package->syncFolder.c_str()) + "user.progress.xml";
    std::filesystem::remove(path);
    ASSERT_TRUE(saves->saveProgress(nullptr));
    EXPECT_NE(KRN::Test::readFile(path).find("lives=\"4\""), std::string::npos) << "the second run saves";

    saves->setUser(FixedSymbol());
    KRN::Test::stopLevelEngine();
    KRN::Test::shutDownEngine();
    KRN::Test::removeTree(root);
}
