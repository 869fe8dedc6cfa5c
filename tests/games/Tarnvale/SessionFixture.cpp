/*
 * Sets up and takes down the engine state that each session test runs in, and gives the tests
 * short ways to the progress file, the log and player nodes. SetUp records the temporary root, the
 * package and the log's length, and the path, file and log helpers work from these, so they can be
 * called only after it. The session, the event manager and the save user outlive a single test, so
 * TearDown resets them before it stops the engine.
 */
#include "SessionFixture.h"

#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "common/ComponentSupport.h"
#include "common/LevelSetup.h"
#include "common/TestSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "stats/StatisticsManager.h"

#include <tinyxml.h>

namespace KorrinGames::Test {

using namespace KRN;

void SessionTest::SetUp()
{
    m_root = KRN::Test::makeTempDir("session");
    m_package = KRN::Test::startLevelEngine(m_root);
    NodeManager::initScene(64);
    Singleton<EventManager>::instance()->clear();
    // Scoreboards of earlier tests would be saved with this one's progress.
    Singleton<StatisticsManager>::destroyInstance();
    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize(System::username().c_str()));
    DefaultGame().initStructs();
    SingleplayerSession::init();
    // Measured last, so that what the set-up itself logs stays out of logSince().
    m_logStart = KRN::Test::readFile(logger.path()).size();
}

void SessionTest::TearDown()
{
    KRN::Test::releaseComponents();
    SingleplayerSession::init();
    Singleton<EventManager>::instance()->clear();
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
    Singleton<GameStateManager>::destroyInstance();
    Singleton<StatisticsManager>::destroyInstance();
    KRN::Test::stopLevelEngine();
    KRN::Test::removeTree(m_root);
}

std::string SessionTest::progressPath() const { return std::string(m_package->syncFolder.c_str()) + "user.progress.xml"; }

void SessionTest::writeProgress(const std::string& attributes) const
{
    // The text goes in as it stands, so the caller supplies the quotes and any escapes.
    KRN::Test::writeFile(progressPath(), "<root " + attributes + " />\n");
}

std::string SessionTest::readProgress() const { return KRN::Test::readFile(progressPath()); }

std::vector<std::string> SessionTest::progressAttributes() const
{
    TiXmlDocument document;
    document.Parse(readProgress().c_str());
    std::vector<std::string> names;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return names;
    for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next())
        names.emplace_back(a->Name());
    return names;
}

// substr throws when the log is shorter than m_logStart, so the log may only grow during a test.
std::string SessionTest::logSince() const { return KRN::Test::readFile(logger.path()).substr(m_logStart); }

Node* SessionTest::node(const char* xml) { return KRN::Test::loadNode(xml); }

Node* SessionTest::player(const char* xml)
{
    Node* made = node(xml);
    if (!made)
        return nullptr;
    auto* character = made->getComponent<PlayableCharacter>();
    // A null result can also mean that the component is absent or its slot was refused, so callers
    // check it before use.
    if (!character || !SingleplayerSession::registerPlayableCharacter(character))
        return nullptr;
    SingleplayerSession::setPlayerCharacter(0, character->characterID());
    SingleplayerSession::sessionData.numPlayers = 1;
    return made;
}

} // namespace KorrinGames::Test
