// Save games: the version gate, progress saved and restored across a fresh
// start, the transcending node, backups, blocking, erasing, and files that
// survive a crash at any moment.
#include "gameflow/FlowFixture.h"

#include "Korrin/Korrin.h"
#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "components/flow/SaveProgressOnEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "gameflow/SaveFiles.h"
#include "platform/os/File.h"
#include "platform/os/System.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace KRN::Test {

namespace fs = std::filesystem;

namespace {

// Null when there is no such node. A child is found by its path of names, for example "vase.lid".
Node* savedNode(const char* name) { return NodeManager::getNode(Symbolize(name)); }

// Searches by the flag and not by name, because the level's own objects file also defines a "bird"
// and a name would not tell the two apart. Null when no root carries the flag.
Node* transcendingRoot()
{
    for (Node* root : NodeManager::orderedRootNodes())
        if (root->transcending())
            return root;
    return nullptr;
}

// Skips folders, so "backup" does not show up in the list of the sync folder. A missing folder
// gives an empty list. The result is sorted because directory iteration has no defined order.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Emits the event that belongs to no node, unlike the two-argument getEvent calls below, which
// address the event of one node.
void emitGlobal(const char* name)
{
    Singleton<EventManager>::instance()->getEvent(Symbolize(name))->emit(nullptr);
}

} // namespace

// SetUp writes two levels and their version data but starts nothing. A test first calls play() if
// progress files are to be written, then start(); freshStart() later stands in for quitting and
// running the game again. What survives on disk is what the tests compare.
class Saves : public FlowTest {
protected:
    void SetUp() override
    {
        // Comes first, since the lines below use the folder and the managers the base class sets
        // up.
        FlowTest::SetUp();
        // The running version is 1.25, and saves from 1.1 onwards are compatible.
        writeVersion("1.25", "1.1");
        writeLevel("alpha", "Level", R"(<node name="house"/><node name="bird"><node name="wing"/></node>)");
        // This is the shipped state of "chest". The player's copy goes to the sync folder under
        // the name userFile("alpha.sync.xml") gives.
        write("levels/alpha.sync.xml", R"(<root><node name="chest" persistent="true" position="1 1"/></root>)");
        writeLevel("beta", "Level", R"(<node name="shed"/>)");
        m_gameStates->loadGameStates();
    }

    void start()
    {
        m_gameStates->loadStartLevel();
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_STREQ(m_gameStates->currentStateName().c_str(), "Level.alpha");
    }

    // As a new run of the game: every manager of game flow made anew.
    void freshStart()
    {
        // Has to be read before the manager that holds it is destroyed; the new one gets the same
        // user, so it finds the same files.
        const FixedSymbol user = m_saves->user();
        // The game states are shut down while both managers still exist.
        m_gameStates->shutdown();
        Singleton<GameStateManager>::destroyInstance();
        Singleton<SavegameManager>::destroyInstance();
        // The fixture's pointers still refer to the destroyed objects, so both must be fetched
        // again before anything uses them.
        m_saves = Singleton<SavegameManager>::instance();
        m_saves->setUser(user);
        m_gameStates = Singleton<GameStateManager>::instance();
        // The new manager gets its game before init(), and the states are loaded before start()
        // asks for the start level.
        m_gameStates->setGame(&m_game);
        m_gameStates->init();
        m_gameStates->loadGameStates();
        start();
    }

    std::string userFile(const std::string& name) const { return syncFolder() + "user." + name; }

    NoticeRecorder notices;
};

// ---- The version gate

struct VersionCase {
    const char* saved; // null: no entry
    const char* current;
    // Oldest version whose saves are still accepted; when it is empty, only the current version
    // is.
    const char* compatible;
    bool keep;
};

class VersionGate : public Saves, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionGate, KeepsProgressOfCompatibleVersionsOnly)
{
    const VersionCase& c = GetParam();
    // Replaces the version data that SetUp wrote.
    writeVersion(c.current, c.compatible);
    // Without a saved version the entry stays unset. The gate then answers true and logs nothing,
    // as there is nothing to judge.
    if (c.saved)
        Singleton<ConfigurationManager>::instance()->setValue("version", c.saved, "versionInfo");
    EXPECT_EQ(SavegameManager::checkVersion(), c.keep);
    const std::string text = log();
    if (!c.saved) {
        EXPECT_EQ(text.find("checking version compatibility"), std::string::npos) << "no entry: silent";
        return;
    }
    // The log line names the compatible version, or the current one if none is given: for the case
    // "1.2", "1.25", "" it says allowed 1.25, found 1.2, erasing.
    const std::string allowed = *c.compatible ? c.compatible : c.current;
    const std::string line = "checking version compatibility: allowed " + allowed + ", found " + c.saved + " - " +
                             (c.keep ? "keeping" : "erasing") + " progress.";
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

// With 1.1 to 1.25 allowed, 1.2 is kept, while 1.3 is too new and 1.05 too old. The 1.05 case
// shows that versions are ordered like decimal fractions: compared part by part, 5 would lie above
// 1 and the save would be kept.
INSTANTIATE_TEST_SUITE_P(Cases, VersionGate,
                         ::testing::Values(VersionCase{"1.2", "1.25", "1.1", true},
                                           VersionCase{"1.3", "1.25", "1.1", false},
                                           VersionCase{"1.05", "1.25", "1.1", false},
                                           VersionCase{"1.2", "1.25", "", false},
                                           VersionCase{"1.25", "1.25", "", true},
                                           VersionCase{nullptr, "1.25", "1.1", true}));

TEST_F(Saves, AStartUpWithAnIncompatibleSaveErasesTheShippedPackagesProgress)
{
    makeShipped();
    writeFile(userFile("alpha.sync.xml"), "<root/>");
    // 1.3 is newer than the running 1.25, so init() must erase.
    Singleton<ConfigurationManager>::instance()->setValue("version", "1.3", "versionInfo");
    m_saves->init();
    EXPECT_FALSE(fs::exists(userFile("alpha.sync.xml")));
    // Only the content goes; the folder has to be there for the next save.
    EXPECT_TRUE(fs::is_directory(syncFolder()));
    EXPECT_STREQ(m_saves->user().c_str(), System::username().c_str());

    // A compatible one stays.
    writeFile(userFile("alpha.sync.xml"), "<root/>");
    Singleton<ConfigurationManager>::instance()->setValue("version", "1.2", "versionInfo");
    m_saves->init();
    EXPECT_TRUE(fs::exists(userFile("alpha.sync.xml")));
}

// ---- Saving and restoring

TEST_F(Saves, PersistentAndTranscendingNodesSurviveASaveAndAFreshStart)
{
    // Without this call the game is in edit mode, where saveProgress writes no progress files.
    play();
    start();
    ASSERT_NE(savedNode("chest"), nullptr);
    EXPECT_FALSE(savedNode("chest")->loadedFromDump()) << "no save yet: the shipped state";
    savedNode("chest")->setPosition(V2f(5.0f, 6.0f));
    savedNode("bird")->setPosition(V2f(-3.0f, 2.0f));

    // The node passed in travels on: it goes to the transcending file with its flag set, is marked
    // as deleted and so stays out of the level's file.
    ASSERT_TRUE(m_saves->saveProgress(savedNode("bird")));
    EXPECT_TRUE(savedNode("bird")->deleted()) << "the level file leaves it out";
    const std::string level = readFile(userFile("alpha.sync.xml"));
    EXPECT_NE(level.find("name=\"chest\""), std::string::npos) << level;
    EXPECT_EQ(level.find("bird"), std::string::npos) << level;
    EXPECT_NE(readFile(userFile("transcending.xml")).find("transcending=\"true\""), std::string::npos);
    // The version entries went to the user's options.
    EXPECT_NE(readFile(userPath("Options.xml")).find("1.25"), std::string::npos);

    freshStart();
    ASSERT_NE(savedNode("chest"), nullptr);
    EXPECT_EQ(savedNode("chest")->position(), V2f(5.0f, 6.0f));
    EXPECT_TRUE(m_saves->userProgressLoaded());
    EXPECT_TRUE(savedNode("chest")->loadedFromDump());
    // Position and child come from the transcending file; the level's own "bird" has no position
    // in its objects file.
    Node* traveller = transcendingRoot();
    ASSERT_NE(traveller, nullptr);
    EXPECT_EQ(traveller->position(), V2f(-3.0f, 2.0f));
    EXPECT_EQ(traveller->children().size(), 1u) << "its child travels with it";

    // Saving without a node drops the transcending file.
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    EXPECT_FALSE(fs::exists(userFile("transcending.xml")));
    freshStart();
    EXPECT_EQ(transcendingRoot(), nullptr);
    EXPECT_EQ(savedNode("chest")->position(), V2f(5.0f, 6.0f));
}

// A persistent node of the level's own objects file is saved with the
// progress; at the next start the saved one takes its place, children and
// names included, so quitting and starting again never adds a copy.
TEST_F(Saves, ASavedNodeReplacesTheLevelsNodeOfItsNameInsteadOfStandingBesideIt)
{
    write("levels/alpha.objects.xml",
          R"(<root><node name="house"/><node name="vase" persistent="true"><node name="lid" position="0 1"/></node></root>)");
    play();
    start();
    savedNode("vase")->setPosition(V2f(3.0f, 4.0f));
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    // Each later run must reproduce this text byte for byte, so a change that builds up from start
    // to start, such as a new name, is caught.
    const std::string first = readFile(userFile("alpha.sync.xml"));
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        freshStart();
        size_t vases = 0;
        // Counts by prefix and not by equal name, because a second copy would be called something
        // like "vase_001". Each comparison adds 0 or 1.
        for (Node* root : NodeManager::orderedRootNodes())
            vases += std::string(root->name().c_str()).rfind("vase", 0) == 0;
        EXPECT_EQ(vases, 1u);
        ASSERT_NE(savedNode("vase"), nullptr);
        EXPECT_EQ(savedNode("vase")->position(), V2f(3.0f, 4.0f));
        EXPECT_TRUE(savedNode("vase")->loadedFromDump());
        // The child has to keep its place as well: found under its full name and attached to the
        // restored vase, not to a removed one.
        ASSERT_NE(savedNode("vase.lid"), nullptr);
        EXPECT_EQ(savedNode("vase.lid")->parent(), savedNode("vase"));
        ASSERT_TRUE(m_saves->saveProgress(nullptr));
        EXPECT_EQ(readFile(userFile("alpha.sync.xml")), first);
    }

    // A save that holds a name twice (written by an older game) restores it once.
    writeFile(userFile("alpha.sync.xml"), R"(<root><node name="vase" persistent="true" position="1 0"/>
        <node name="vase" persistent="true" position="2 0"/></root>)");
    freshStart();
    EXPECT_EQ(savedNode("vase")->position(), V2f(2.0f, 0.0f));
    EXPECT_EQ(savedNode("vase_001"), nullptr);
    // The level's "lid" went with the vase that was replaced, and "chest" is absent because the
    // player's sync file is read instead of the shipped one.
    EXPECT_EQ(NodeManager::numNodes(), 2u) << "house and one vase";
}

// The game's own data must fit its statistics, but the player's save is not
// the game's data: a saved node that does not fit the node or component
// pools whole is left out with a log line, and the level's node of that name
// stays as the level's files made it.
TEST_F(Saves, SavedNodesThatDoNotFitThePoolsAreLeftOutWithALogLine)
{
    // Sets up the game's own package, whose pools follow its statistics.
    makeShipped();
    write("project.stats.xml", "<root><nodeCount count=\"4\"/></root>"); // 6 nodes
    std::string crates;
    for (int i = 0; i < 101; ++i) // one more than the pool of a class without statistics
        crates += "<Crate/>";
    play();
    // "bird" asks for four nodes, while the house, the level's bird with its wing and the chest
    // already account for four of the six. "store" is a single node but brings 101 crates. "tail"
    // comes after both, to show that leaving a node out does not stop the rest.
    writeFile(userFile("alpha.sync.xml"),
              "<root><node name=\"chest\" persistent=\"true\" position=\"7 7\"/>"
              "<node name=\"bird\" persistent=\"true\" position=\"9 9\"><node name=\"wing\"/><node name=\"tip\"/>"
              "<node name=\"claw\"/></node>"
              "<node name=\"store\" persistent=\"true\">" + crates + "</node>"
              "<node name=\"tail\" persistent=\"true\"/></root>");
    start();
    EXPECT_EQ(savedNode("chest")->position(), V2f(7.0f, 7.0f));
    ASSERT_NE(savedNode("bird"), nullptr);
    // The saved 9 9 must not reach the level's node: a saved node is applied whole or not at all.
    EXPECT_EQ(savedNode("bird")->position(), V2f(0.0f, 0.0f)) << "the level's own bird";
    ASSERT_NE(savedNode("bird.wing"), nullptr);
    EXPECT_EQ(savedNode("bird.wing")->parent(), savedNode("bird"));
    EXPECT_EQ(savedNode("bird.tip"), nullptr);
    EXPECT_EQ(savedNode("store"), nullptr);
    EXPECT_NE(savedNode("tail"), nullptr);
    EXPECT_EQ(NodeManager::numNodes(), 5u) << "house, bird, wing, chest and tail";
    for (const char* name : {"bird", "store"})
        EXPECT_NE(log().find(std::string("The saved node '") + name + "' does not fit the level's pools; it is left out"),
                  std::string::npos)
            << name << "\n" << log();
    // Loaded, the level runs: what does not fit from here on is refused.
    EXPECT_TRUE(NodeManager::refusesWhenFull());
    EXPECT_TRUE(ComponentManager::refusesWhenFull());
}

TEST_F(Saves, EditModeSavesOnlyTheVersionEntries)
{
    // There is no play() before this, so the game stays in edit mode.
    start();
    // Returns true although no progress is written, and leaves the given node undeleted.
    ASSERT_TRUE(m_saves->saveProgress(savedNode("bird")));
    EXPECT_TRUE(filesIn(syncFolder()).empty());
    EXPECT_FALSE(savedNode("bird")->deleted());
    EXPECT_NE(readFile(userPath("Options.xml")).find("value=\"1.25\""), std::string::npos)
        << readFile(userPath("Options.xml"));
}

TEST_F(Saves, ALevelCanBlockSavingUntilItUnblocksOrTheNextLoad)
{
    play();
    start();
    emitGlobal("blockSaveProgress");
    // A blocked save also returns true, so only the missing file shows that nothing was written.
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    EXPECT_FALSE(fs::exists(userFile("alpha.sync.xml")));
    emitGlobal("unblockSaveProgress");
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    EXPECT_TRUE(fs::exists(userFile("alpha.sync.xml")));

    emitGlobal("blockSaveProgress");
    // The block is still set at this point; loading another level must lift it without an unblock
    // event.
    m_gameStates->loadLevel(FindFixedSymbol("Level"), FindFixedSymbol("beta"));
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    EXPECT_TRUE(fs::exists(userFile("beta.sync.xml")));
}

TEST_F(Saves, EachSaveBacksUpTheFilesBeforeRewritingThemAndDropsTemporaryLeftovers)
{
    play();
    start();
    savedNode("chest")->setPosition(V2f(2.0f, 0.0f));
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    const std::string first = readFile(userFile("alpha.sync.xml"));
    // Stands for what an interrupted write leaves behind. The next save must remove it and not
    // mistake it for a save file.
    writeFile(userFile("uo.xml.tmp"), "<root><half");
    savedNode("chest")->setPosition(V2f(3.0f, 0.0f));
    ASSERT_TRUE(m_saves->saveProgress(nullptr));

    // The backup is taken before the file is rewritten, so it holds the first save (chest at 2 0)
    // while the file itself holds the second (3 0).
    EXPECT_EQ(readFile(syncFolder() + "backup/user.alpha.sync.xml"), first);
    EXPECT_NE(readFile(userFile("alpha.sync.xml")), first);
    EXPECT_FALSE(fs::exists(userFile("uo.xml.tmp")));
    // The exact list also shows that no temporary file stays in the backup folder. There is no
    // transcending file, since both saves were called without a node.
    EXPECT_EQ(filesIn(syncFolder() + "backup"), (std::vector<std::string>{"user.alpha.sync.xml", "user.uo.xml"}));
}

TEST_F(Saves, AWriteThatFailsMakesTheSaveFalseAndKeepsTheOldFile)
{
    play();
    start();
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    const std::string before = readFile(userFile("alpha.sync.xml"));
    // Occupies the temporary file's place with a folder, so the write fails before the real file
    // is touched.
    fs::create_directory(File::atomicTempPath(userFile("alpha.sync.xml").c_str()));
    // Makes the new content differ from the old, so that an unchanged file proves the write did
    // not happen.
    savedNode("chest")->setPosition(V2f(9.0f, 9.0f));
    EXPECT_FALSE(m_saves->saveProgress(nullptr));
    EXPECT_EQ(readFile(userFile("alpha.sync.xml")), before);
    EXPECT_NE(log().find("Cannot write save file '" + userFile("alpha.sync.xml") + "'"), std::string::npos);

    // Also removes an empty directory. The save after it must succeed, so one failure does not
    // block later ones.
    fs::remove(File::atomicTempPath(userFile("alpha.sync.xml").c_str()));
    EXPECT_TRUE(m_saves->saveProgress(nullptr));
    EXPECT_NE(readFile(userFile("alpha.sync.xml")), before);
}

TEST_F(Saves, ADamagedLevelFileIsKeptAsideReportedAndItsBackupLoaded)
{
    play();
    start();
    savedNode("chest")->setPosition(V2f(4.0f, 4.0f));
    // The first save finds no earlier player file to back up, which is why a second one follows.
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    ASSERT_TRUE(m_saves->saveProgress(nullptr)); // the backup now holds that state
    writeFile(userFile("alpha.sync.xml"), "<root><node name=\"chest\" persistent=\"tr");
    // Taken before the restart, so the comparison below counts only the notices raised by loading
    // the damaged file.
    const size_t notes = notices.mark();

    freshStart();
    ASSERT_NE(savedNode("chest"), nullptr);
    EXPECT_EQ(savedNode("chest")->position(), V2f(4.0f, 4.0f));
    // Progress read from the backup counts as loaded progress too.
    EXPECT_TRUE(m_saves->userProgressLoaded());
    EXPECT_EQ(readFile(userFile("alpha.sync.xml.damaged")), "<root><node name=\"chest\" persistent=\"tr");
    EXPECT_GT(notices.mark(), notes);
    EXPECT_NE(log().find("is damaged; it is kept as"), std::string::npos);
}

TEST_F(Saves, ErasingAnotherPackageSparesTheActiveOnesFiles)
{
    play();
    start();
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    Package other;
    other.name = FixedSymbolize("other");
    // The returned package is the registered one. Its sync folder is filled in, though "other" was
    // given none, so the code below uses "added" and not "other".
    Package* added = Singleton<PackageManager>::instance()->addPackage(other);
    ASSERT_NE(added, nullptr);
    writeFile(std::string(added->syncFolder.c_str()) + "user.x.sync.xml", "<root/>");

    m_saves->eraseProgress(added);
    EXPECT_TRUE(filesIn(added->syncFolder.c_str()).empty());
    EXPECT_TRUE(fs::exists(userFile("alpha.sync.xml")));

    // A sync folder that is not the package's own below "sync/" is never emptied.
    Package stray;
    stray.name = FixedSymbolize("stray");
    // Points the sync folder at the test's own root, which holds the level files. If eraseProgress
    // trusted this path, alpha.objects.xml would be gone.
    stray.syncFolder = FixedSymbolize(path("").c_str());
    Package* strayPackage = Singleton<PackageManager>::instance()->addPackage(stray);
    m_saves->eraseProgress(strayPackage);
    EXPECT_TRUE(fs::exists(path("levels/alpha.objects.xml")));
    EXPECT_NE(log().find("Package stray: its sync folder"), std::string::npos);

    // The active package's own progress goes with a restart.
    m_saves->resetUser();
    EXPECT_TRUE(filesIn(syncFolder()).empty());
    EXPECT_TRUE(fs::is_directory(syncFolder()));
}

TEST_F(Saves, SaveProgressOnEventSavesOnItsEventOnly)
{
    write("levels/alpha.objects.xml", R"(<root>
        <node name="house"><SaveProgressOnEvent event="checkpoint"/></node>
        <node name="idle"><SaveProgressOnEvent/></node>
        <node name="bird"/>
    </root>)");
    play();
    start();
    auto* saver = savedNode("house")->getComponent<SaveProgressOnEvent>();
    ASSERT_NE(saver, nullptr);
    EventManager* events = Singleton<EventManager>::instance();

    // Same node, different event: the component must react to the name it was given, not to
    // whatever its node emits.
    events->getEvent(savedNode("house"), "other")->emit(nullptr);
    EXPECT_FALSE(fs::exists(userFile("alpha.sync.xml")));
    events->getEvent(savedNode("house"), "checkpoint")->emit(nullptr);
    EXPECT_TRUE(fs::exists(userFile("alpha.sync.xml")));

    // A new event moves the subscription.
    fs::remove(userFile("alpha.sync.xml"));
    // Has to drop the old subscription as well as add the new one, so both events are emitted
    // below.
    saver->setEvent(Symbolize("other"));
    events->getEvent(savedNode("house"), "checkpoint")->emit(nullptr);
    EXPECT_FALSE(fs::exists(userFile("alpha.sync.xml")));
    events->getEvent(savedNode("house"), "other")->emit(nullptr);
    EXPECT_TRUE(fs::exists(userFile("alpha.sync.xml")));

    // No event: no subscription, no save.
    fs::remove(userFile("alpha.sync.xml"));
    // An empty symbol unsubscribes. "other", which saved a moment ago, must now do nothing.
    saver->setEvent(Symbol());
    events->getEvent(savedNode("house"), "other")->emit(nullptr);
    EXPECT_FALSE(fs::exists(userFile("alpha.sync.xml")));
    EXPECT_TRUE(savedNode("idle")->getComponent<SaveProgressOnEvent>()->event().empty());
}

// A child saves in a loop and is killed at random moments: whatever moment it
// dies at, every save file and every backup copy is a whole version.
TEST_F(Saves, FilesSurviveAProcessKilledAtAnyMomentWhileSaving)
{
    play();
    start();
    const auto before = std::chrono::steady_clock::now();
    // Gives the time one save takes and leaves a first set of files, so that the child's first
    // save already has something to back up.
    ASSERT_TRUE(m_saves->saveProgress(savedNode("bird")));
    // The kills fall anywhere in a save: up to twice as long as one takes.
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
    // The trace prints the seed when a check fails, so the same delays can be drawn again. The
    // exact moment of a kill still depends on the scheduler.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Microseconds, with an upper end of at least 1000. A save of 3000 gives delays from 0 to
    // 6000; one of 200 gives 0 to 1000, since twice its time would be too short.
    std::uniform_int_distribution<long> delay(0, std::max<long>(1000, 2 * long(saveTime.count())));

    for (int round = 0; round < 25; ++round) {
        // The child uses this pipe to tell that its first save is complete. Only then does the
        // delay start, so the kill never falls into the start-up of the process.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // The child gets its own copy of the scene and the managers. What it changes in memory
        // never reaches the parent; only the files are shared.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // Has no exit on purpose: a child that left the loop would run on through the rest of
            // the test as a second test process.
            for (int i = 1;; ++i) {
                // New positions each time, so successive saves differ in content.
                savedNode("chest")->setPosition(V2f(float(i), float(round)));
                savedNode("bird")->setPosition(V2f(float(i), 0.0f));
                m_saves->saveProgress(savedNode("bird"));
                if (i == 1) {
                    const char byte = 1;
                    (void)!::write(ready[1], &byte, 1);
                }
            }
        }
        // The parent must give up its write end before reading. If the child died early, read then
        // returns 0 and the assertion fails; with the end still open it would wait forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up a write.
        kill(child, SIGKILL);
        int status = 0;
        // Reaps the child and makes sure that it has stopped writing before the files are looked
        // at.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";

        for (const std::string& folder : {syncFolder(), syncFolder() + "backup/"}) {
            const std::vector<std::string> files = filesIn(folder);
            // The files must be there at whatever moment the kill came: a save that deleted the
            // old file before the new one was in place would fail here.
            for (const char* expected : {"user.alpha.sync.xml", "user.transcending.xml"})
                EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << folder << expected;
            for (const std::string& name : files) {
                // A temporary file may be cut off, since the kill can hit the middle of its
                // writing. It is not a save file yet.
                if (File::isAtomicTempName(name))
                    continue;
                TiXmlDocument document;
                ASSERT_TRUE(XmlUtils::loadDocumentFromSaveData(document, (folder + name).c_str(), false))
                    << "round " << round << ": " << folder << name << "\n" << readFile(folder + name);
                // Parsing alone would accept an empty root, so the first node and its position are
                // checked too. The chest and the bird both have one, as the child sets them before
                // each save.
                const TiXmlElement* root = document.FirstChildElement("root");
                ASSERT_NE(root, nullptr) << folder << name;
                if (name == "user.uo.xml")
                    continue; // no unique objects in this level
                const TiXmlElement* first = root->FirstChildElement("node");
                ASSERT_NE(first, nullptr) << folder << name;
                EXPECT_NE(first->Attribute("position"), nullptr) << folder << name;
            }
        }
    }
    // The next save clears what the killed writes left behind.
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    for (const std::string& folder : {syncFolder(), syncFolder() + "backup/"})
        for (const std::string& name : filesIn(folder))
            EXPECT_FALSE(File::isAtomicTempName(name)) << folder << name;
}

} // namespace KRN::Test
