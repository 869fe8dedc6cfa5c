// Content that asks for more nodes or tasks than the pools hold while the
// game runs: refused with one notice per owner, and the game goes on.
#include "components/logic/RoutingFixture.h"

#include "components/logic/DelayedEventSenderMultiple.h"
#include "components/logic/SpawnOnEvent.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

class FullPoolsTest : public RoutingTest {
protected:
    // The template is parsed before the scene is set running, and the pools are told to refuse
    // only at the end, so the preparation runs under the usual rules.
    void SetUp() override
    {
        RoutingTest::SetUp();
        TiXmlDocument document;
        document.Parse(R"(<root><node templateName="Pebble"/></root>)");
        the<TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(), FixedSymbolize("level"));
        setSceneState(SceneManager::SceneRunning);
        NodeManager::setRefuseWhenFull(true);
        the<TaskManager>()->setRefuseWhenFull(true);
    }
    void TearDown() override
    {
        // The switch belongs to the node manager as a whole and not to a scene, so it would carry
        // over into later tests if it stayed on.
        NodeManager::setRefuseWhenFull(false);
        RoutingTest::TearDown();
        the<TemplateManager>()->clear();
    }

    // Counts the notices that contain the text, so a result of 1 means reported, and reported
    // once.
    size_t noticesWith(const std::string& part) const
    {
        size_t reports = 0;
        for (const NoticeRecorder::Notice& n : notifications())
            reports += n.text.find(part) != std::string::npos ? 1 : 0;
        return reports;
    }
};

TEST_F(FullPoolsTest, ASenderTriggeredPastTheTaskPoolIsRefusedOnceAndTheGameGoesOn)
{
    TaskManager* tasks = the<TaskManager>();
    tasks->init(65000);
    // Set again after init(), so the test does not depend on whether init() keeps the switch.
    tasks->setRefuseWhenFull(true);
    Node* n = load(R"(<node name="n"><DelayedEventSenderMultiple event="go" sendEvent="out" delay="5"/></node>)");
    start();
    Heard& out = listen(n, "out");
    Event* go = event(n, "go");
    // Other tasks may already hold places, so the room is measured and not assumed. With 10 in
    // use, 64990 triggers fit and 5010 of the 70000 are refused.
    const unsigned room = 65000u - tasks->numTasks();
    for (int i = 0; i < 70000; ++i)
        go->emit(nullptr);
    EXPECT_EQ(tasks->numTasks(), 65000u);
    EXPECT_EQ(tasks->refusedCount(), 70000u - room);
    EXPECT_EQ(noticesWith("The task pool is full (65000): a task of DelayedEventSenderMultiple on n"), 1u);
    auto* sender = get<DelayedEventSenderMultiple>(n);
    // A refused trigger must not stay in the sender's own list, or it would wait for a task that
    // never runs.
    EXPECT_EQ(sender->pendingSends().size(), room);
    runTo(6.0);
    EXPECT_EQ(out.payloads.size(), room);
    // The pool has room again: the next trigger is sent.
    frame();
    go->emit(nullptr);
    runTo(13.0);
    EXPECT_EQ(out.payloads.size(), room + 1);
}

TEST_F(FullPoolsTest, ASpawnPastTheNodePoolIsRefusedOnceAndTheGameGoesOn)
{
    // The amount is meant to exceed the whole node pool, so one firing fills it to the last place.
    // The second firing finds no room and must not add another notice.
    Node* n = load(R"(<node name="s"><SpawnOnEvent templateName="Pebble" event="go" amount="100000"/></node>)");
    start();
    const u32 size = NodeManager::nodes().size();
    fire(n, "go");
    EXPECT_EQ(NodeManager::numNodes(), size);
    fire(n, "go");
    EXPECT_EQ(NodeManager::numNodes(), size);
    EXPECT_EQ(noticesWith("SpawnOnEvent: the node pool is full: spawned nodes are left out"), 1u);
    // The game runs on: frames and tasks go as before.
    Heard& later = listen(n, "later");
    the<EventManager>()->emitEventIn(n, "later", nullptr, 1.0f);
    runTo(2.0);
    EXPECT_EQ(later.payloads.size(), 1u);
}

} // namespace
