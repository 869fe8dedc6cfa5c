// The steps of a scene load and unload, and the participants of the layers
// above the kernel that fill some of them.
#include "gameflow/LevelFixture.h"

#include "core/NodeManager.h"
#include "core/SceneParticipants.h"

#include <string>
#include <vector>

namespace KRN::Test {

namespace {

using Steps = std::vector<std::string>;

// Hooks the observer in the table returned by sceneParticipants(), so the name of each announced
// step lands in m_steps in order. That table outlives a single test, so whatever a test changes in
// it (recorders, a quit answer, an emptied slot) has to be undone by TearDown.
class SceneSteps : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        // The copy is taken after the base set-up and before the observer goes in, so putting it
        // back also removes the lambda that captures this fixture.
        m_saved = sceneParticipants();
        sceneParticipants().observer = [this](const char* step) { m_steps.push_back(step); };
        write("levels/alpha.objects.xml", R"(<root><node name="house"/></root>)");
    }
    void TearDown() override
    {
        // The base runs first, while the observer is still in place: a step announced during its
        // teardown still finds m_steps alive. The table is restored last, before the fixture and
        // the vector its lambdas point to are destroyed.
        LevelTest::TearDown();
        sceneParticipants() = m_saved;
    }

    // Every participant slot records its step after the scene manager has
    // announced it; so do the resource managers' passes.
    void recordParticipants()
    {
        // The recorders replace the real functions and do not call them, so a test using this sees
        // order alone and none of the participants' work. Call it before load().
        SceneParticipants& p = sceneParticipants();
        // A slot nobody filled stays empty, so the expected lists hold a "participant" entry just
        // for steps that some layer has taken.
        for (int step = 0; step < SceneStep::Count; ++step)
            if (p.steps[step])
                p.steps[step] = [this, step](const SceneStepContext& c) {
                    EXPECT_EQ(c.scene, Singleton<SceneManager>::instance());
                    m_steps.push_back(std::string("participant ") + SceneStep::name(SceneStep::Id(step)));
                };
        // Unlike the step slots, the process function of each resource kind is replaced without
        // asking whether it was set. The kind is captured by value because the loop variable is
        // gone when the pass runs.
        for (int kind = 0; kind < SceneResource::Count; ++kind)
            p.resources[kind].process = [this, kind] {
                m_steps.push_back(std::string("process ") + SceneResource::name(SceneResource::Kind(kind)));
            };
    }

    SceneParticipants m_saved;
    Steps m_steps;
};

// StopIfQuitting occurs twice, at indexes 11 and 14. The quit test cuts this list just after the
// first one, so a step added or removed before it also changes the count of 12 used there.
const Steps kLoad = {
    "BeginLoad",     "AttachResourceSource", "ReadStatistics", "ClearFaces",     "LoadResources",
    "UnloadCameras", "ResetPhysics",         "ApplyStatistics", "RecreatePools", "Templates",
    "Configuration", "StopIfQuitting",       "UserOptions",    "LoadCameras",    "StopIfQuitting",
    "SizeNodePool",  "ActivateLanguage",     "ResetProgress",  "Objects",        "LevelProgress",  "OrderRoots",
    "SceneLoaded",   "MusicLevelLoaded",     "LevelLoadedEvent", "SavePackageInfo",
};

const Steps kUnload = {
    "BeginUnload", "UnloadLevelEvent", "KillActions", "KillTasks", "ClearConfiguration", "ClearTemplates",
    "ClearTemporaryReferences", "DeleteNodes", "ClearEvents", "StopSound", "StopMusic", "ClearNames",
};

} // namespace

TEST_F(SceneSteps, ALoadRunsItsStepsInTheFixedOrder)
{
    load();
    EXPECT_EQ(m_steps, kLoad);
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneObjectsLoaded);
}

TEST_F(SceneSteps, AnUnloadRunsItsStepsInTheFixedOrder)
{
    load();
    // Drops the names recorded by the load, so the comparison covers the unload alone.
    m_steps.clear();
    unload();
    EXPECT_EQ(m_steps, kUnload);
    // The state stays at SceneUnloading after the last step; unload() does not move it on to
    // another state.
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneUnloading);
}

TEST_F(SceneSteps, ParticipantsRunInTheirPlaceAmongTheScenesOwnSteps)
{
    recordParticipants();
    load();
    const Steps expected = {
        "BeginLoad",
        "AttachResourceSource", "participant AttachResourceSource",
        "ReadStatistics",
        "ClearFaces", "participant ClearFaces",
        "LoadResources",
        "process shader", "process material", "process texture", "process atlas", "process animation",
        "process font", "process sound", "process forcegrid", "process language",
        "UnloadCameras", "participant UnloadCameras",
        "ResetPhysics", "participant ResetPhysics",
        "ApplyStatistics", "RecreatePools", "Templates", "Configuration", "StopIfQuitting", "UserOptions",
        "LoadCameras", "participant LoadCameras",
        "StopIfQuitting", "SizeNodePool",
        "ActivateLanguage", "participant ActivateLanguage",
        "ResetProgress", "participant ResetProgress",
        "Objects",
        "LevelProgress", "participant LevelProgress",
        "OrderRoots", "SceneLoaded",
        "MusicLevelLoaded", "participant MusicLevelLoaded",
        "LevelLoadedEvent",
        "SavePackageInfo", "participant SavePackageInfo",
    };
    EXPECT_EQ(m_steps, expected);
    // The node is built even though the participants and resource passes were swapped for
    // recorders: object creation belongs to the scene's own steps.
    EXPECT_NE(NodeManager::getNode(FindSymbol("house")), nullptr);

    m_steps.clear();
    unload();
    const Steps unloading = {
        "BeginUnload", "UnloadLevelEvent", "KillActions", "participant KillActions", "KillTasks",
        "ClearConfiguration", "ClearTemplates", "ClearTemporaryReferences", "DeleteNodes", "ClearEvents",
        "StopSound", "participant StopSound", "StopMusic", "participant StopMusic", "ClearNames",
    };
    EXPECT_EQ(m_steps, unloading);
}

TEST_F(SceneSteps, AQuitRequestEndsTheLoadAtTheFirstQuitCheck)
{
    sceneParticipants().quitRequested = [] { return true; };
    load();
    // Twelve entries are indexes 0 to 11, BeginLoad up to and including the first StopIfQuitting.
    // The check is announced before it ends the load, so its own name is recorded while
    // UserOptions is not.
    const Steps upToQuit(kLoad.begin(), kLoad.begin() + 12);
    EXPECT_EQ(m_steps, upToQuit);
    // The load stops long before SceneLoaded, so the state remains SceneLoading and, with the
    // Objects step never reached, the house node does not exist.
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneLoading);
    EXPECT_EQ(NodeManager::getNode(FindSymbol("house")), nullptr);
}

TEST_F(SceneSteps, AResourceKindWithoutItsManagerIsSkippedWithAMessage)
{
    // An empty entry stands for a build without that manager. It must be emptied before load(),
    // which is when the sound element is read.
    sceneParticipants().resources[SceneResource::Sound] = {};
    write("project.resources.xml", R"(<root><sound name="bang" filename="bang.wav"/></root>)");
    load();
    EXPECT_NE(log().find("sound bang of '" + path("project.resources.xml") +
                         "' is skipped: this build has no sound resources"),
              std::string::npos)
        << log();
    // The skipped element does not end the load; the level's objects are still created afterwards.
    EXPECT_NE(NodeManager::getNode(FindSymbol("house")), nullptr);
}

} // namespace KRN::Test
