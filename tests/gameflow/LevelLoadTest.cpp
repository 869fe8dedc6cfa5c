// Loading, unloading and saving levels.
#include "gameflow/LevelFixture.h"

#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"
#include "core/SceneParticipants.h"
#include "core/TemplateManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/SavegameManager.h"
#include "graphics/RenderManager.h"
#include "platform/os/File.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"

#include <cstdlib>
#include <cstring>

namespace KRN::Test {

namespace {

ConfigurationManager* config() { return Singleton<ConfigurationManager>::instance(); }

// Looks a node up by its dotted full name, such as "house.tower.flag". The tests compare the
// result with null, so a missing node must not abort the lookup.
Node* node(const char* fullName) { return NodeManager::getNode(FindSymbol(fullName)); }

// Records how many nodes were alive when "unloadLevel" came.
struct UnloadWitness {
    int calls = 0;
    u32 nodesAtEvent = 0;
    // The count has to be taken inside the callback: once unload has returned there are no nodes
    // left, and a later count could not tell whether the event came before or after their
    // deletion.
    void onUnload(void*)
    {
        ++calls;
        nodesAtEvent = NodeManager::numNodes();
    }
};

// Counts its runs, so a task that outlives its level shows up as a number other than 0.
struct TaskTarget {
    int runs = 0;
    void run() { ++runs; }
};

} // namespace

class LevelLoad : public LevelTest {
protected:
    // Something in every scope: templates, nodes, a persistent root, the
    // sync file and a language.
    void writeFullLevel()
    {
        // Tower refers to Base, which stands in the project's template file, so the reference
        // crosses from the global scope to the project scope. A node made from Tower therefore has
        // a Crate of weight 5 from Base and a child "top" whose Lamp has brightness 1.
        write("global/levels/templates.xml", R"(<root>
            <node templateName="Tower" ref="Base" scale="1 4"><node name="top"><Lamp brightness="1"/></node></node>
        </root>)");
        write("project.templates.xml", R"(<root>
            <node templateName="Base"><Crate weight="5"/></node>
        </root>)");
        // From here on each objects file names its nodes differently, so a node found by name
        // tells which file it was read from.
        write("global/levels/objects.xml", R"(<root><node name="world"/></root>)");
        write("project.objects.xml", R"(<root>
            <node name="hud" position="0 10"><Lamp name="glow" brightness="0.25"/></node>
            <node name="keeper" persistent="true"/>
        </root>)");
        write("environments/hills.objects.xml", R"(<root>
            <node name="hills"><node name="t1" ref="Tower" position="-4 0"/><node name="t2" ref="Tower" rotation="0.25"/></node>
        </root>)");
        write("environments/coast.objects.xml", R"(<root><node name="coast" scale="2 1"/></root>)");
        // The tower in the house overrides a value inside its template (the Lamp of "top" gets 0.5
        // instead of 1) and adds a child "flag" the template does not have. Saving has to keep
        // both apart from what the template supplies.
        write("levels/alpha.objects.xml", R"(<root>
            <node name="house" position="1 2" rotation="0.5">
                <node name="door" position="0.5 0"><Crate slots="9" size="2 3"/></node>
                <node name="tower" ref="Tower"><node name="top"><Lamp brightness="0.5"/></node><node name="flag"/></node>
            </node>
        </root>)");
        // The chest is a persistent root of the level, which is why it stands in the sync file and
        // not in the objects file. The save test relies on this split.
        write("levels/alpha.sync.xml", R"(<root><node name="chest" persistent="true" position="7 7"><Crate weight="9"/></node></root>)");
        write("project.resources.xml", R"(<root><language name="English"/></root>)");
        writeFile(m_root + "/data/Tarnvale/languages/English.strings", "\"hello\" = \"Hello\";\n");
    }

    // Collects the notices raised during a test, so that the text and level of a refused save can
    // be checked.
    NoticeRecorder notices;
};

// Loads the full level once and checks one node for each file it was written to. Environment nodes
// carry the name of their environment as scope, while the level's own nodes carry the general
// level scope and not "alpha".
TEST_F(LevelLoad, EveryScopeIsReadIntoNodesOfThatScope)
{
    writeFullLevel();
    load();

    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneObjectsLoaded);
    // Asserted rather than expected, since the next line reads through the pointer and a missing
    // node would crash the whole test program.
    ASSERT_NE(node("world"), nullptr);
    EXPECT_EQ(node("world")->scope(), SceneManager::globalScope());
    EXPECT_EQ(node("hud")->scope(), SceneManager::projectScope());
    EXPECT_EQ(node("hills")->scope(), FindFixedSymbol("hills"));
    EXPECT_EQ(node("coast")->scope(), FindFixedSymbol("coast"));
    EXPECT_EQ(node("house")->scope(), SceneManager::levelScope());
    ASSERT_NE(node("chest"), nullptr) << "the level's sync file";
    EXPECT_EQ(node("chest")->scope(), SceneManager::levelScope());
    // The package's shipped file is no progress of the user's own.
    EXPECT_FALSE(Singleton<SavegameManager>::instance()->userProgressLoaded());
    EXPECT_FALSE(node("chest")->loadedFromDump());
    EXPECT_NE(node("house.tower.flag"), nullptr);
    // Three results of one template: the house's tower has its own 0.5, the tower in the hills
    // keeps the template's 1, and the weight 5 reaches that tower from Base through Tower.
    EXPECT_FLOAT_EQ(node("house.tower.top")->getComponent<Lamp>()->brightness, 0.5f);
    EXPECT_FLOAT_EQ(node("hills.t1.top")->getComponent<Lamp>()->brightness, 1.0f);
    EXPECT_FLOAT_EQ(node("hills.t1")->getComponent<Crate>()->weight, 5.0f);
    // Every node reached init stage 3.
    for (u32 k = 0; k < NodeManager::numNodes(); ++k)
        EXPECT_EQ(NodeManager::nodes()[NodeManager::nodes().usedIds()[k]].initStage(), int(InitStage::SceneLoaded));
    EXPECT_NE(Singleton<LanguageManager>::instance()->activeLanguage(), nullptr);
    EXPECT_EQ(Singleton<LanguageManager>::instance()->activeLanguage()->name(), FindFixedSymbol("English"));
    // A file that fails to parse is skipped with a message in a user package, so the checks above
    // could miss one. The log must therefore hold no such message.
    EXPECT_EQ(log().find("well-formed"), std::string::npos) << log();
}

// Compares the tree as text before and after a trip through the files. Since describeTree covers
// live values and saved component values, a property lost in writing or changed in reading makes
// the texts differ.
TEST_F(LevelLoad, SaveThenReloadGivesAnEqualNodeTree)
{
    writeFullLevel();
    load();
    const std::string before = describeTree();
    // Two empty texts would be equal as well, so an empty description must stop the test here.
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    unload();
    // With no node left, the tree compared below can only come from the files just saved.
    EXPECT_EQ(NodeManager::numNodes(), 0u);
    load();
    EXPECT_EQ(describeTree(), before);

    // And once more: a saved level saves to the same files.
    const std::string objects = read("levels/alpha.objects.xml");
    // The global templates are compared too, as one save writes the files of several scopes and
    // not just the level's.
    const std::string templates = read("global/levels/templates.xml");
    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    EXPECT_EQ(read("levels/alpha.objects.xml"), objects);
    EXPECT_EQ(read("global/levels/templates.xml"), templates);
}

// A level load empties the pools the last level left rather than building
// them anew: the level loaded again on them comes back node for node and
// saved value for saved value, and only the slots the first load used are
// built again, also when the next load asks for fewer slots.
TEST_F(LevelLoad, ALevelLoadedAgainOnTheSamePoolsComesBackTheSame)
{
    writeFullLevel();
    // The pool gets twice the count in the statistics: 80 gives the 160 slots checked below, and
    // the 60 written before the second load gives 120.
    write("project.stats.xml", R"(<root><componentCounts><Crate n="80"/></componentCounts></root>)");
    load();
    const std::string first = describeTree();
    ASSERT_FALSE(first.empty());
    const u32 crates = ComponentManager::numComponents(Crate::_info.type);
    ASSERT_GT(crates, 0u);
    ASSERT_EQ(ComponentManager::pool(Crate::_info.type)->size(), 160u);
    // Taken before the unload, since the node count is back at 0 afterwards.
    const u32 nodes = NodeManager::numNodes();
    unload();

    write("project.stats.xml", R"(<root><componentCounts><Crate n="60"/></componentCounts></root>)");
    // Set to 0 after the unload, so the counter holds just the Crates constructed by the load that
    // follows.
    Crate::constructed() = 0;
    load();
    EXPECT_EQ(describeTree(), first);
    EXPECT_EQ(NodeManager::numNodes(), nodes);
    EXPECT_EQ(ComponentManager::numComponents(Crate::_info.type), crates);
    // The size follows the new statistics although the first load had 160 slots: the pool is
    // reused, yet it offers no more than the 120 asked for now.
    EXPECT_EQ(ComponentManager::pool(Crate::_info.type)->size(), 120u);
    // Pool elements count as constructed as well, so setting up a whole new pool would add its 120
    // slots or more to the counter and break this limit.
    EXPECT_LE(Crate::constructed(), ComponentManager::maxAllocations(Crate::_info.type))
        << "the pool of 160 Crates was built again";

    // The same once more, saved in between: the saved properties survive.
    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    // The file saved from reused pools is kept as the reference. If a slot brought an old value
    // along, the save after the next load would differ from it.
    const std::string objects = read("levels/alpha.objects.xml");
    unload();
    load();
    EXPECT_EQ(describeTree(), first);
    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    EXPECT_EQ(read("levels/alpha.objects.xml"), objects);
}

// A component the unload did not reach (on no node) is released by the next
// load as any other, its deInit included, and the log names its class: it
// is not destroyed behind the back of those that know it.
TEST_F(LevelLoad, AComponentLeftAllocatedAtTheNextLoadIsReleasedAndNamed)
{
    writeFullLevel();
    load();
    const std::string first = describeTree();
    const u32 crates = ComponentManager::numComponents(Crate::_info.type);
    std::vector<Component*> unused;
    // The component is allocated without a node, so an unload that works through the nodes does
    // not come across it.
    Component* stray = ComponentManager::allocate(Crate::_info.type, PoolHandle(), unused, nullptr);
    ASSERT_NE(stray, nullptr);
    // The handle is copied while the component is alive. After the next load the pointer may no
    // longer be read, but the handle can still be resolved to learn whether the component is gone.
    const PoolHandle handle = stray->handle;
    unload();
    // Makes sure the stray component has really survived the unload. Otherwise the load below
    // would have nothing to release and the test would prove nothing.
    ASSERT_EQ(ComponentManager::resolveHandle(handle), stray);

    load();
    EXPECT_EQ(ComponentManager::resolveHandle(handle), nullptr);
    // The count equals the one taken before the stray was allocated, so the released component is
    // not counted along with the new level's Crates.
    EXPECT_EQ(ComponentManager::numComponents(Crate::_info.type), crates);
    EXPECT_EQ(describeTree(), first);
    EXPECT_NE(log().find("Crate: 1 components still allocated when its pool is emptied: released"), std::string::npos)
        << log();
}

// Saves the full level and searches both files for both roots. Each root has to be in one file and
// missing from the other: a root in both would be created twice by the next load, and a root in
// neither would be lost.
TEST_F(LevelLoad, PersistentLevelRootsGoToTheSyncFileOnly)
{
    writeFullLevel();
    load();
    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));

    const std::string objects = read("levels/alpha.objects.xml");
    const std::string sync = read("levels/alpha.sync.xml");
    EXPECT_NE(objects.find("name=\"house\""), std::string::npos);
    // Searches for the bare name, not the whole attribute, so that any trace of the chest in the
    // objects file is noticed.
    EXPECT_EQ(objects.find("chest"), std::string::npos) << objects;
    EXPECT_NE(sync.find("name=\"chest\""), std::string::npos) << sync;
    EXPECT_EQ(sync.find("house"), std::string::npos) << sync;
    // A persistent root of another scope stays in its own objects file.
    EXPECT_NE(read("project.objects.xml").find("name=\"keeper\""), std::string::npos);
    // The keeper is persistent too, but belongs to the project scope. Being persistent is thus not
    // enough to get a root into the level's sync file.
    EXPECT_EQ(sync.find("keeper"), std::string::npos);
    // The templated tower writes its reference and its overrides only.
    EXPECT_NE(objects.find("<node name=\"tower\" ref=\"Tower\">"), std::string::npos) << objects;
}

// Two empty sections are saved: the objects of "coast" have no file, the templates of "hills" have
// one. A save must not litter the folder with empty files, but it must rewrite an existing one, or
// templates deleted in the editor would come back from the old file.
TEST_F(LevelLoad, AnEmptySectionCreatesNoFileButAnExistingOneIsRewritten)
{
    write("levels/alpha.objects.xml", R"(<root><node name="only"/></root>)");
    write("environments/hills.templates.xml", R"(<root></root>)");
    load();
    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));

    EXPECT_FALSE(File::exists(path("environments/coast.objects.xml").c_str()));
    EXPECT_FALSE(File::exists(path("levels/alpha.templates.xml").c_str()));
    EXPECT_TRUE(File::exists(path("environments/hills.templates.xml").c_str()));
    // The file went in as "<root></root>" and is expected back in the writer's own form, so the
    // comparison shows that it was rewritten and not just left alone.
    EXPECT_EQ(read("environments/hills.templates.xml"), "<root />\n");
}

// Shut-down frees every fixed name and the next start-up in the same process
// interns them anew: the scope names must follow. Run in a child process, as
// clearing the fixed names pulls them out from under the other tests.
TEST_F(LevelLoad, ScopeNamesOutliveARestartOfTheFixedNames)
{
    // The result leaves the child process as its exit code, since a failed expectation inside it
    // would not be reported to the parent. That is why the conditions are gathered in one flag.
    // The scope names are used once before the names are cleared, so that a name kept from then on
    // would show up as a mismatch afterwards.
    EXPECT_EXIT(
        {
            load();
            Node* before = NodeManager::create("before", SceneManager::levelScope());
            before->setPersistent(true);
            before->loadedFromDump();
            (void)SceneManager::globalScope();
            (void)SceneManager::projectScope();
            ClearFixedSymbols();

            bool ok = SceneManager::globalScope() == FixedSymbolize("global") &&
                      SceneManager::projectScope() == FixedSymbolize("project") &&
                      SceneManager::levelScope() == FixedSymbolize("level") &&
                      std::strcmp(SceneManager::levelScope().c_str(), "level") == 0;
            // A transcending persistent level root counts as restored progress.
            Node* chest = NodeManager::create("chest", FixedSymbolize("level"));
            chest->setPersistent(true);
            chest->setTranscending(true);
            ok = ok && chest->loadedFromDump();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// One file of the save fails and another succeeds. The save has to report the failure through its
// result and the log, but must go on with the remaining files so that the user loses as little as
// possible.
TEST_F(LevelLoad, AFileThatCannotBeWrittenFailsTheSaveAndTheOthersAreStillWritten)
{
    write("levels/alpha.objects.xml", R"(<root><node name="only" position="1 1"/></root>)");
    // A folder where the project's objects file belongs: it cannot be written.
    ASSERT_TRUE(File::createDir(path("project.objects.xml").c_str()));
    load();
    // Changes the saved definition, which is what a save writes. The new position in the file then
    // proves that the file was written by this save and is not the one from the start of the test.
    node("only")->savedDef()->position = V2f(9, 9);

    EXPECT_FALSE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    // The message has to contain the full path, so that the user can tell which file is missing
    // from the save.
    EXPECT_NE(log().find("Cannot write scene file '" + path("project.objects.xml") + "'"), std::string::npos)
        << log();
    EXPECT_NE(read("levels/alpha.objects.xml").find("position=\"9.0 9.0\""), std::string::npos)
        << read("levels/alpha.objects.xml");
}

// The scene is described from a level state that the fixture owns, and that state is deleted here
// while the SceneManager lives on. Nothing the manager kept from the description may lead back to
// the deleted object.
TEST_F(LevelLoad, AReloadAfterTheLevelStateIsGoneFindsNoLevel)
{
    write("project.resources.xml", R"(<root><language name="English"/></root>)");
    load();
    unload();
    // Activating a package rebuilds the game's level states, deleting the old ones.
    m_state.reset();
    SceneManager* scene = Singleton<SceneManager>::instance();
    // Both answers have to come without touching the old level: there is no current scene, and
    // reloading a kind of resource reports false, although a language was named in the project's
    // files.
    EXPECT_EQ(scene->currentScene(), nullptr);
    EXPECT_FALSE(scene->reloadResources(FixedSymbolize("language")));
}

// Loads a scene whose folders lie outside the active package. The names of the level and its
// environments stay the same, so a path built from the package instead of the description would
// find the wrong files without any error.
TEST_F(LevelLoad, TheSceneReadsAndWritesTheFoldersItIsDescribedWithNotTheActivePackages)
{
    // This node lies in the active package's file of the same relative name. If it appears after
    // the load, the description's folder was ignored.
    write("levels/alpha.objects.xml", R"(<root><node name="active"/></root>)");
    const std::string other = m_root + "/other/";
    writeFile(other + "global/levels/objects.xml", R"(<root><node name="everywhere"/></root>)");
    writeFile(other + "data/environments/coast.objects.xml", R"(<root><node name="shore"/></root>)");
    writeFile(other + "data/levels/alpha.objects.xml", R"(<root><node name="described" position="1 1"/></root>)");
    writeFile(other + "data/levels/alpha.sync.xml", R"(<root><node name="chest" persistent="true"/></root>)");
    // Just the two folders are replaced. The level "alpha" and the environments still come from
    // the fixture's level state.
    SceneDescription described = describeScene(m_state.get());
    described.dataFolder = other + "data/";
    described.globalFolder = other + "global/";
    SceneManager* scene = Singleton<SceneManager>::instance();

    scene->loadScene(described);
    EXPECT_EQ(node("active"), nullptr);
    // One node from each file below the other folder: the global objects, an environment, the
    // level and its sync file.
    for (const char* name : {"everywhere", "shore", "described", "chest"})
        EXPECT_NE(node(name), nullptr) << name;
    // Resource paths have to follow the description as well: project resources go below the data
    // folder and global ones below the global folder, each in a subfolder named after its kind.
    EXPECT_EQ(scene->resourcePath(SceneManager::projectScope(), FixedSymbolize("animation"), true),
              other + "data/animations/");
    EXPECT_EQ(scene->resourcePath(SceneManager::globalScope(), FixedSymbolize("texture"), true),
              other + "global/textures/");

    node("described")->savedDef()->position = V2f(9, 9);
    ASSERT_TRUE(scene->saveScene(described)) << log();
    EXPECT_NE(readFile(other + "data/levels/alpha.objects.xml").find("position=\"9.0 9.0\""), std::string::npos)
        << readFile(other + "data/levels/alpha.objects.xml");
    // The package's own file is compared byte for byte, so even a rewrite with the same content in
    // another layout would be noticed.
    EXPECT_EQ(read("levels/alpha.objects.xml"), R"(<root><node name="active"/></root>)");
}

// A child named "pivot" is not kept as a node of its own: its position becomes the pivot of its
// parent, and the child is queued for destruction. This test unloads while that destruction is
// still pending.
TEST_F(LevelLoad, APivotChildStillWaitingForItsDestructionGoesWithTheUnload)
{
    write("levels/alpha.objects.xml",
          R"(<root><node name="door"><node name="pivot" position="1 2"/></node></root>)");
    load();
    ASSERT_NE(node("door"), nullptr);
    EXPECT_EQ(node("door")->pivot(), V2f(1, 2));
    // Nothing has worked off the queue since the load, so the pivot child is still in it. Without
    // this check the test could pass with an empty queue.
    ASSERT_EQ(NodeManager::numQueuedDestructions(), 1u);
    unload();
    EXPECT_EQ(NodeManager::numNodes(), 0u);
    // An entry left in the queue would refer to a node that no longer exists, and would be worked
    // off during the next level.
    EXPECT_EQ(NodeManager::numQueuedDestructions(), 0u);
}

// Tries the two reasons for a refused save one after the other. In both cases the changed position
// has to stay in memory and out of the file.
TEST_F(LevelLoad, SavingIsRefusedWithASaveUserOrAPackageThatCannotBeEdited)
{
    write("levels/alpha.objects.xml", R"(<root><node name="only" position="1 1"/></root>)");
    load();
    node("only")->savedDef()->position = V2f(9, 9);

    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize("player"));
    EXPECT_FALSE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    const auto& notes = notices.notices();
    // Asserted, because calling back() on an empty list is undefined.
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().text, "Cannot save in sync mode! your changes will be lost. sorry.");
    EXPECT_EQ(notes.back().level, WarnLevel::Error);

    // The user is taken away again, so that the second refusal can only be due to the package and
    // not to the first reason.
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
    m_package->editable = false;
    int asked = 0;
    // The callback is shared by the program and the replacement refers to a local variable. The
    // old one is therefore put back right after the call, before the variable goes out of scope.
    const std::function<void()> editors = sceneParticipants().askForNewPackageName;
    sceneParticipants().askForNewPackageName = [&asked] { ++asked; };
    EXPECT_FALSE(Singleton<SceneManager>::instance()->saveScene(describeScene(m_state.get())));
    sceneParticipants().askForNewPackageName = editors;
    // The package cannot be edited, so the save asks once for a new package name and still returns
    // false: asking does not replace the save.
    EXPECT_EQ(asked, 1);
    // The file still holds the position 1 1 it was written with, while the saved definition in
    // memory says 9 9.
    EXPECT_EQ(read("levels/alpha.objects.xml"), R"(<root><node name="only" position="1 1"/></root>)");
}

// Follows one unload from its event to the last leftover. Listeners of "unloadLevel" may still
// look at nodes, so the event has to come first. Afterwards nodes, templates, configuration,
// events and symbols have to be gone.
TEST_F(LevelLoad, UnloadLevelIsSentBeforeAnyNodeIsDeletedAndNothingOfTheLevelSurvives)
{
    writeFullLevel();
    write("levels/alpha.config.xml", R"(<root><game><levelValue value="7"/></game></root>)");
    load();
    const u32 nodes = NodeManager::numNodes();
    ASSERT_GT(nodes, 5u);

    UnloadWitness witness;
    Event* event = Singleton<EventManager>::instance()->getEvent(Symbolize("unloadLevel"));
    event->connectMethod<UnloadWitness, &UnloadWitness::onUnload>(&witness);
    // The entry must exist before the unload, or finding none afterwards would mean nothing.
    ASSERT_NE(config()->getEntry("levelValue", "game"), nullptr);

    unload();
    EXPECT_EQ(witness.calls, 1);
    // The witness saw the full number of nodes, so not one had been deleted when the event was
    // sent.
    EXPECT_EQ(witness.nodesAtEvent, nodes);
    EXPECT_EQ(NodeManager::numNodes(), 0u);
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneUnloading);
    EXPECT_EQ(config()->getEntry("levelValue", "game"), nullptr);
    EXPECT_TRUE(Singleton<TemplateManager>::instance()->templates().empty());
    // The event the witness was connected to is removed with the level. A listener that wants to
    // hear of the next unload has to connect again after the next load.
    EXPECT_EQ(Singleton<EventManager>::instance()->findEvent(FindSymbol("unloadLevel")), nullptr);
    // Includes the symbol made above for the event's name, so a symbol held across an unload is no
    // longer valid.
    EXPECT_EQ(SymbolCount(), 0u);
}

// Five files set overlapping keys. They are read in the order global, project, environments as
// listed in the level state, then level, and a key that is already set is not replaced.
TEST_F(LevelLoad, TheFirstScopeToSetAKeyKeepsItAcrossTheLevelsFiles)
{
    write("global/levels/config.xml", R"(<root><game><shared value="global"/></game></root>)");
    write("project.config.xml", R"(<root><game><shared value="project"/><fromProject value="p"/></game></root>)");
    write("environments/hills.config.xml", R"(<root><game><shared value="hills"/><fromHills value="h"/></game></root>)");
    // The second environment sets a key that "hills" has set already, which shows that the rule
    // holds between environments too.
    write("environments/coast.config.xml", R"(<root><game><fromHills value="coast"/></game></root>)");
    write("levels/alpha.config.xml", R"(<root><game><shared value="level"/><fromLevel value="l"/></game></root>)");
    load();

    struct Case {
        const char* key;
        const char* value;
        const char* scope;
    };
    // "shared" stands in four files and keeps the value of the global one. "fromHills" is set to
    // "h" by hills and then to "coast" by coast, and stays "h". The other two keys occur in one
    // file each, which shows that later files still add new keys.
    for (const Case& c : {Case{"shared", "global", "global"}, Case{"fromProject", "p", "project"},
                          Case{"fromHills", "h", "hills"}, Case{"fromLevel", "l", "level"}}) {
        ConfigurationManager::Entry* entry = config()->getEntry(c.key, "game");
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(config()->getValue<std::string>(entry), c.value) << c.key;
        // An entry remembers the scope that set it, and for an environment this is the
        // environment's name.
        EXPECT_STREQ(entry->scope().c_str(), c.scope) << c.key;
    }
}

// The same key is set to 3 by the user and to 9 by the project. The user's value has to win, and
// keys known to the options alone have to survive a change of level.
TEST_F(LevelLoad, TheUsersOptionsOverrideTheLevelsConfiguration)
{
    const std::string options = ConfigurationManager::userConfigPath();
    // An empty path would make the next line write to no usable file, so the test stops here.
    ASSERT_FALSE(options.empty());
    writeFile(options, R"(<root><game><volume value="3"/><onlyUser value="u"/></game></root>)");
    write("project.config.xml", R"(<root><game><volume value="9"/></game></root>)");
    // As at start-up: the user's options are read before the first level.
    config()->init();
    load();
    EXPECT_EQ(config()->getValue<int>(config()->getEntry("volume", "game")), 3);
    EXPECT_STREQ(config()->getEntry("volume", "game")->scope().c_str(), "user");
    EXPECT_EQ(config()->getValue<std::string>(config()->getEntry("onlyUser", "game")), "u");

    // The next level reads the files first and the options last: a key no
    // file sets comes from the options again.
    unload();
    // An unload clears the user's entries along with the level's, so the next load has to read the
    // options again.
    EXPECT_EQ(config()->getEntry("onlyUser", "game"), nullptr);
    load();
    EXPECT_EQ(config()->getValue<std::string>(config()->getEntry("onlyUser", "game")), "u");
    EXPECT_STREQ(config()->getEntry("onlyUser", "game")->scope().c_str(), "user");
}

// Goes through the statistics that set the size of the pools, including missing and unusable
// numbers. A wrong number must neither stop the load nor lead to a pool without slots.
TEST_F(LevelLoad, StatisticsSizeTheNodeAndComponentPools)
{
    struct Case {
        const char* stats; // null: no statistics file
        unsigned nodeSlots;
    };
    // A node count gets half as much again, rounded down: 1000 gives 1500, and 3 gives 4 from 4.5.
    // No file, an empty count and a negative one lead to the default of 15000, while a count too
    // large for 32 bits is limited to 65536.
    for (const Case& c : {Case{nullptr, 15000u}, Case{R"(<root><nodeCount count="1000"/></root>)", 1500u},
                          Case{R"(<root><nodeCount count="3"/></root>)", 4u},
                          Case{R"(<root><nodeCount count=""/></root>)", 15000u},
                          Case{R"(<root><nodeCount count="-5"/></root>)", 15000u},
                          Case{R"(<root><nodeCount count="99999999999"/></root>)", 65536u}}) {
        // The cases share one folder, so a case without statistics has to remove the file
        // explicitly.
        if (c.stats)
            write("project.stats.xml", c.stats);
        else
            File::remove(path("project.stats.xml").c_str());
        load();
        EXPECT_EQ(NodeManager::nodes().size(), c.nodeSlots) << (c.stats ? c.stats : "no file");
        // Unloads between the cases, so that the next load can size the pools anew.
        unload();
    }
    EXPECT_NE(log().find("skipping missing file '" + path("project.stats.xml") + "'"), std::string::npos);

    // Three kinds of entry: a Crate count of 120 gives 240 slots, a class that is not registered
    // is passed over, and a Lamp entry without a number gives 100 slots. The bad entries must not
    // keep the good one from being used.
    write("project.stats.xml",
          R"(<root><componentCounts><Crate n="120"/><Nonesuch n="9"/><Lamp/></componentCounts></root>)");
    load();
    EXPECT_EQ(ComponentManager::pool(Crate::_info.type)->size(), 240u);
    EXPECT_EQ(ComponentManager::pool(Lamp::_info.type)->size(), 100u);
    unload();

    // A render mask is registered with room for twice its counts.
    Singleton<RenderManager>::instance()->shutdown();
    write("project.stats.xml", R"(<root><renderStats><any mask="0" vertexMax="3" indexMax="5"/></renderStats></root>)");
    load();
    const RenderManager::RenderData* data = Singleton<RenderManager>::instance()->getRenderData(0);
    // Asserted before the capacities are read through the pointer.
    ASSERT_NE(data, nullptr);
    // The exact capacities 6 and 10 come from the 3 vertices and 5 indices above, so the two
    // counts cannot have been swapped.
    EXPECT_EQ(data->vertices.capacity(), 6u);
    EXPECT_EQ(data->indices.capacity(), 10u);
}

// Level and environment names become parts of file paths. A name that contains a separator or
// leads to a parent folder has to give an empty path, and a load has to treat that as no file.
TEST_F(LevelLoad, LevelAndEnvironmentNamesThatLeaveTheirFolderAreNeverUsed)
{
    SceneManager* scene = Singleton<SceneManager>::instance();
    const char* folder = "/data/";
    // Each name is tried as a level name and as an environment scope, since the two take different
    // ways through getFilePath. Both kinds of slash are covered, as is a name that is nothing but
    // "..".
    for (const char* bad : {"../escape", "..", "/etc/passwd", "a/b", "a\\b", ""}) {
        EXPECT_EQ(scene->getFilePath("objects", folder, bad, SceneManager::levelScope()), "") << bad;
        EXPECT_EQ(scene->getFilePath("objects", folder, nullptr, FixedSymbolize(bad)), "") << bad;
    }
    // Plain names still work. The scope picks the subfolder: "levels/" for the level,
    // "environments/" for an environment, and none for the project, whose file name is used as it
    // is given.
    EXPECT_EQ(scene->getFilePath("objects", folder, "alpha", SceneManager::levelScope()), "/data/levels/alpha.objects.xml");
    EXPECT_EQ(scene->getFilePath("config", folder, nullptr, FixedSymbolize("hills")), "/data/environments/hills.config.xml");
    EXPECT_EQ(scene->getFilePath("config", folder, "project.config.xml", SceneManager::projectScope()),
              "/data/project.config.xml");

    // A level state whose names would escape loads nothing from there.
    writeFile(m_root + "/data/secret.objects.xml", R"(<root><node name="secret"/></root>)");
    // Seen from "data/Tarnvale/environments/", the name "../../secret" leads to
    // "data/secret.objects.xml", which is the file just written. If the path were followed, the
    // node "secret" would exist after the load.
    LevelState state({FixedSymbolize("../../secret")});
    state.setLevelName(FixedSymbolize("../secret"));
    scene->loadScene(describeScene(&state));
    EXPECT_EQ(node("secret"), nullptr);
    // The refusal is logged, so a level that stays empty because of its name can be explained.
    EXPECT_NE(log().find("is not a plain file name"), std::string::npos);
}

// Mixes two good elements with two that cannot be used, and expects the good ones to be loaded,
// including the one that comes after the bad ones.
TEST_F(LevelLoad, ResourceElementsOfUnknownKindsOrWithoutNamesAreSkipped)
{
    write("project.resources.xml", R"(<root><language name="English"/><gizmo name="x"/><language/><forcegrid name="s"/></root>)");
    load();
    EXPECT_NE(Singleton<LanguageManager>::instance()->getIfLoaded(FindFixedSymbol("English")), nullptr);
    const std::string text = log();
    // The two bad elements are treated differently: an unknown kind is passed over without a word,
    // while a known kind without a name is reported.
    EXPECT_EQ(text.find("gizmo"), std::string::npos);
    EXPECT_NE(text.find("A language element of"), std::string::npos) << text;
    // Force grids are a kind of their own.
    const ForceGridResource* grid = Singleton<ForceGridResourceManager>::instance()->getIfLoaded(FindFixedSymbol("s"));
    ASSERT_NE(grid, nullptr);
    // The resources take the scope of the file that names them, here the project's.
    EXPECT_EQ(grid->def()->scope, SceneManager::projectScope());
    EXPECT_EQ(Singleton<LanguageManager>::instance()->getIfLoaded(FindFixedSymbol("English"))->def()->scope,
              SceneManager::projectScope());
}

// Adds a task to a loaded level and updates the task manager after the unload. A task left in the
// queue would then call into an object that belongs to the old level.
TEST_F(LevelLoad, TasksAndEventsOfTheLevelAreGoneAfterTheUnload)
{
    load();
    TaskTarget target;
    Singleton<TaskManager>::instance()->addTask(0.0f, createTask<&TaskTarget::run>(&target), true, false);
    unload();
    // The target still lives on the stack here, so a task that wrongly survived would be counted
    // instead of reading freed memory.
    Singleton<TaskManager>::instance()->update();
    EXPECT_EQ(target.runs, 0);
}

} // namespace KRN::Test
