// Spawners: placement, pool caps, life time, persistent nodes, the clock,
// spawns on events.
#include "components/logic/RoutingFixture.h"

#include "actions/ActionManager.h"
#include "components/flow/Spawner.h"
#include "components/logic/SpawnOnEvent.h"
#include "components/rendering/RenderBase2D.h"
#include "core/ConfigurationManager.h"
#include "core/TemplateManager.h"
#include "gameflow/SavegameManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "math/Math.h"
#include "platform/window/RenderContext.h"

#include <tinyxml.h>

#include <cmath>

namespace KRN::Test {

// What the spawned nodes heard, in order.
struct SpawnProbeLog {
    // The lists are static because probes come and go with their nodes. Entries of nodes,
    // spawnedAt and spawners with the same index belong to one spawn, as do those of destroyedBy
    // and destroyedAt to one end. Handles are kept instead of pointers so that a test can ask
    // later whether a node still exists.
    static inline std::vector<PoolHandle> nodes;
    static inline std::vector<double> spawnedAt;
    static inline std::vector<void*> spawners;
    static inline std::vector<void*> destroyedBy;
    static inline std::vector<double> destroyedAt;
    // Static lists carry over from test to test, so the fixture clears them on both sides of a
    // test, and a test with several cases clears them between cases.
    static void clear()
    {
        nodes.clear();
        spawnedAt.clear();
        spawners.clear();
        destroyedBy.clear();
        destroyedAt.clear();
    }
};

// Listens to "spawned" and "nodeDestroyed" on its node, as the components of
// spawned templates do.
class SpawnProbe : public Component {
    KRN_COMPONENT(SpawnProbe, Component, 0)
public:
    void init(void* data, InitStage::Enum stage) override
    {
        Super::init(data, stage);
        // init() is called with a stage, and connecting at just one of them keeps an event from
        // being logged twice.
        if (stage != InitStage::SceneLoaded)
            return;
        EventManager* events = the<EventManager>();
        for (auto [name, isSpawned] : {std::pair{"spawned", true}, std::pair{"nodeDestroyed", false}}) {
            // The event is looked up on the owner, so a probe hears what happens to its own node
            // and not to its siblings.
            Event* e = events->getEvent(owner(), name);
            if (isSpawned)
                e->connectMethod<SpawnProbe, &SpawnProbe::onSpawned>(this);
            else
                e->connectMethod<SpawnProbe, &SpawnProbe::onDestroyed>(this);
            events->addSubscriber(this, e);
        }
    }
    // The payload here is the spawner's node, whereas onDestroyed() receives the spawner
    // component, or null once that is gone. The two lists therefore hold pointers of different
    // kinds.
    void onSpawned(void* spawner)
    {
        SpawnProbeLog::nodes.push_back(owner()->handle);
        SpawnProbeLog::spawnedAt.push_back(the<GameClock>()->gameTime());
        SpawnProbeLog::spawners.push_back(spawner);
    }
    void onDestroyed(void* spawner)
    {
        SpawnProbeLog::destroyedBy.push_back(spawner);
        SpawnProbeLog::destroyedAt.push_back(the<GameClock>()->gameTime());
    }
};

KRN_REGISTER_COMPONENT(SpawnProbe)

// A renderer that draws nothing, so the depth partition has something to spread.
class SpawnerLamp : public RenderBase2D {
    KRN_COMPONENT(SpawnerLamp, RenderBase2D, 0)
public:
    struct Def : RenderBase2D::Def {};
    void update(UpdateStage::Enum) {}
};

KRN_REGISTER_COMPONENT(SpawnerLamp)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

// Spawners are loaded from XML and use the templates parsed in SetUp(), whose probes write to
// SpawnProbeLog. The tests trigger a spawn by an event, a direct call or the clock, move time with
// step(), and compare the log with the spawner's own list.
class SpawnerTest : public RoutingTest {
protected:
    void SetUp() override
    {
        RoutingTest::SetUp();
        actions = Singleton<ActionManager>::instance();
        actions->init();
        SpawnProbeLog::clear();
        TiXmlDocument document;
        document.Parse(R"(<root>
            <node templateName="Ball"><SpawnProbe/></node>
            <node templateName="Keeper" persistent="true"><SpawnProbe/></node>
            <node templateName="Lamp"><SpawnProbe/><SpawnerLamp/></node>
        </root>)");
        // The scope "level" given here is the one a kept persistent node reports later and the one
        // the save test writes out.
        Singleton<TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                           FixedSymbolize("level"));
        // Nodes made from here on run up to LevelStarted, as during play.
        setSceneState(SceneManager::SceneRunning);
    }
    void TearDown() override
    {
        // Running clocks and life times are actions that work on spawners and nodes, so they end
        // before the base class takes the scene down.
        actions->killAll();
        RoutingTest::TearDown();
        Singleton<TemplateManager>::instance()->clear();
        // The save user lives in a singleton and would otherwise stay set for the next test, where
        // persistent nodes would then be kept.
        Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
        SpawnProbeLog::clear();
    }

    // One frame: game time, the actions, the tasks, in the main loop's order.
    void step(double seconds)
    {
        GameClock* clock = the<GameClock>();
        // The clock moves first, so whatever the actions spawn or destroy in this frame is logged
        // with the frame's new time.
        clock->setCurrentTime(clock->gameTime() + seconds);
        actions->advance(float(seconds), float(seconds));
        the<TaskManager>()->update();
    }
    // The target is an absolute game time, not a duration. If dt does not divide the distance, the
    // last step goes past it: from 4 s with steps of 10 s, a target of 100 s ends at 104 s.
    void stepTo(double t, double dt)
    {
        while (now() < t - 1e-9)
            step(dt);
    }

    // Gives one entry per logged spawn in spawn order, so at(1) is the second node ever spawned
    // since the last clear, whichever spawner made it.
    static std::vector<Node*> spawnedNodes()
    {
        std::vector<Node*> out;
        for (PoolHandle h : SpawnProbeLog::nodes)
            out.push_back(NodeManager::getNode(h));
        return out;
    }
    // Counts the handles that still resolve to a node, which can be fewer than the entries in the
    // spawner's list.
    static u32 live(const Spawner* s)
    {
        u32 n = 0;
        for (PoolHandle h : s->spawnedNodes())
            n += NodeManager::isValid(h) ? 1 : 0;
        return n;
    }

    ActionManager* actions = nullptr;
};

TEST_F(SpawnerTest, PropertiesRegisterInOrderLiveAndSaved)
{
    const std::vector<std::string> base = {"templateName", "amount", "poolSize", "lifeTime", "offset",
                                           "setRotation", "setScale", "reorderZ", "randomOffset"};
    std::vector<std::string> live = base;
    // "spawn" is registered on the live class alone; the saved Def has the same nine properties in
    // the same order without it.
    live.push_back("spawn");
    EXPECT_EQ(propertyNames("SpawnerBase"), live);
    EXPECT_EQ(propertyNames("SpawnerBase::Def"), base);
    EXPECT_EQ(propertyNames("Spawner"), (std::vector<std::string>{"interval", "autoStart", "initialDelay"}));
    EXPECT_EQ(propertyNames("SpawnOnEvent::Def"), (std::vector<std::string>{"event", "once", "done"}));
    EXPECT_EQ(propertyNames("SpawnAtCollision"),
              (std::vector<std::string>{"collisionEventComponent", "once", "done"}));
    EXPECT_TRUE(ComponentManager::isAbstract(SpawnerBase::_info.type));
    for (const ComponentInfo* info : {&Spawner::_info, &SpawnOnEvent::_info})
        EXPECT_STREQ(info->parentName.c_str(), "SpawnerBase");
}

TEST_F(SpawnerTest, EachNodeStandsOneOffsetFurtherThanTheLast)
{
    struct Case {
        const char* attributes;
        std::vector<V2f> expected;
    };
    // The offset already applies to the first node: from x = 5 with an offset of 10 the three
    // stand at 15, 25 and 35, and none at 5. Without an offset they all share the spawner's
    // position.
    for (const Case& c : {Case{R"(amount="3" offset="10 0")", {{15, 7}, {25, 7}, {35, 7}}},
                          Case{R"(amount="2")", {{5, 7}, {5, 7}}},
                          Case{R"(amount="0")", {}}}) {
        SCOPED_TRACE(c.attributes);
        SpawnProbeLog::clear();
        Node* node = load((std::string(R"(<node name="s" position="5 7"><SpawnOnEvent templateName="Ball" event="go" )") +
                           c.attributes + "/></node>")
                              .c_str());
        fire(node, "go");
        std::vector<V2f> at;
        for (Node* n : spawnedNodes()) {
            ASSERT_NE(n, nullptr);
            at.push_back(n->position());
            // Spawned nodes become roots and do not hang under the spawner, so its destruction
            // does not take them along.
            EXPECT_EQ(n->parent(), nullptr);
        }
        EXPECT_EQ(at, c.expected);
        for (void* payload : SpawnProbeLog::spawners)
            EXPECT_EQ(payload, node) << "the spawner's node, not the component";
        NodeManager::destroy(node, false);
    }
}

TEST_F(SpawnerTest, ScaleRotationAndRandomOffsetComeFromTheSpawnersNode)
{
    Node* node = load(R"(<node name="s" position="2 3" scale="2 3" rotation="0.5">
        <SpawnOnEvent templateName="Ball" setScale="true" setRotation="true" randomOffset="true"/>
        <SpawnerLamp size="4 6"/></node>)");
    std::srand(7);
    const AxisAlignedBox2f box = node->boundingBox();
    const V2f size = box.max - box.min;
    // With an empty box the random offset would be zero, and the position checks would pass
    // without testing it.
    ASSERT_GT(size.x, 0.0f);
    // Two statements fix the order of the draws, x before y. Subtracting 0.5 centres the offset,
    // so a node lands at most half the box size from the spawner on each axis.
    const float r1 = Math<float>::Random(1.0f) - 0.5f;
    const float r2 = Math<float>::Random(1.0f) - 0.5f;
    // Back to the same seed, so that spawn() draws the two numbers just computed. The expected
    // values are only right if spawn() draws nothing before them.
    std::srand(7);
    get<SpawnOnEvent>(node)->spawn();
    Node* spawned = spawnedNodes().at(0);
    EXPECT_NEAR(spawned->position().x, 2.0f + r1 * size.x, 1e-4f);
    EXPECT_NEAR(spawned->position().y, 3.0f + r2 * size.y, 1e-4f);
    EXPECT_EQ(spawned->scale(), V2f(2.0f, 3.0f));
    EXPECT_NEAR(spawned->rotation(), 0.5f, 1e-6f);
}

TEST_F(SpawnerTest, APoolTooSmallForTheAmountIsRaisedAndCapsTheClocksLiveNodes)
{
    Node* node = load(R"(<node name="s"><Spawner templateName="Ball" amount="3" poolSize="2" interval="1"/></node>)");
    auto* spawner = get<Spawner>(node);
    // The pool of 2 cannot hold one batch of 3, so it is raised to the amount when the spawner
    // loads.
    EXPECT_EQ(spawner->poolSize(), 3u);
    step(1.0);
    ASSERT_EQ(live(spawner), 3u);
    step(1.0);
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 3u) << "full: nothing spawned, nothing removed";

    // One destroyed and one deactivated node free two places.
    std::vector<Node*> nodes = spawnedNodes();
    NodeManager::destroy(nodes[0], false);
    nodes[1]->setActive(false);
    step(1.0);
    // Three are wanted but only two places are free, so the batch is cut: 3 + 2 = 5 spawned in
    // all, with one old and two new nodes in the list.
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 5u);
    EXPECT_EQ(spawner->spawnedNodes().size(), 3u);
    EXPECT_TRUE(NodeManager::isValid(nodes[1]->handle)) << "dropped from the list, not destroyed";
}

TEST_F(SpawnerTest, AHugePoolSizeFromDataReservesNoMoreThanTheNodePoolHolds)
{
    Node* node = load(R"(<node name="s"><Spawner templateName="Ball" poolSize="4000000000" interval="1"/></node>)");
    step(1.0);
    auto* spawner = get<Spawner>(node);
    EXPECT_EQ(spawner->spawnedNodes().size(), 1u);
    // The list may reserve no more than the node pool can hold; four billion handles taken
    // literally from the data would exhaust memory before the first spawn.
    EXPECT_LE(spawner->spawnedNodes().capacity(), size_t(NodeManager::nodes().size()));
}

TEST_F(SpawnerTest, TheClockSpawnsAfterTheInitialDelayAndThenEveryInterval)
{
    load(R"(<node name="s"><Spawner templateName="Ball" poolSize="10" interval="2" initialDelay="0.5"/></node>)");
    // Steps of 0.25 s are exact in binary, which lets the logged times be compared for equality.
    // The first spawn comes at the delay of 0.5 s, the next ones 2 s apart. The pool of 10 keeps
    // the cap out of play.
    stepTo(5.0, 0.25);
    EXPECT_EQ(SpawnProbeLog::spawnedAt, (std::vector<double>{0.5, 2.5, 4.5}));
}

TEST_F(SpawnerTest, WithoutAClockAutoStartSpawnsOnceAndAnEmptyTemplateStartsNoClock)
{
    Node* automatic = load(R"(<node name="a"><Spawner templateName="Ball" amount="2" autoStart="true"/></node>)");
    // No interval is set, so the auto start makes one batch of two during the load and no clock
    // follows.
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 2u);
    EXPECT_TRUE(get<Spawner>(automatic)->spawnedNodes().empty()) << "the auto start uses no list";

    Node* empty = load(R"(<node name="e"><Spawner interval="2" autoStart="true"/></node>)");
    // The data asks for 2 s, but with no template to spawn the interval reads 0, and so no action
    // is created.
    EXPECT_EQ(get<Spawner>(empty)->interval(), 0.0f);
    EXPECT_EQ(actions->numActions(), 0u);
    stepTo(5.0, 1.0);
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 2u);
}

TEST_F(SpawnerTest, ASecondStartEndsTheRunningClock)
{
    Node* node = load(R"(<node name="s"><Spawner templateName="Ball" poolSize="10" interval="1"/></node>)");
    auto* spawner = get<Spawner>(node);
    // The handle of the first clock is taken before the restart, because clock() gives the new one
    // afterwards.
    const PoolHandle first = spawner->clock();
    spawner->startSpawning();
    EXPECT_EQ(actions->getAction(first), nullptr);
    step(1.0);
    EXPECT_EQ(actions->numActions(), 1u);
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 1u) << "one clock, one spawn per interval";
    // A Def applied again keeps the clock in hand; then the spawner goes and
    // no clock may call it afterwards.
    spawner->fromDef(spawner->def(), true);
    // Whichever clock runs after the Def is applied again, clock() must refer to it; otherwise the
    // spawner could not end it on its own destruction.
    EXPECT_NE(actions->getAction(spawner->clock()), nullptr);
    NodeManager::destroy(node, false);
    // Three more intervals pass from 1 s to 4 s. A clock left over would show as a running action
    // or as a second spawn.
    stepTo(4.0, 1.0);
    EXPECT_EQ(actions->numActions(), 0u);
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 1u);
}

TEST_F(SpawnerTest, ANodesLifeEndsWithNodeDestroyedCarryingTheSpawnerOrNullOnceItIsGone)
{
    Node* node = load(R"(<node name="s"><SpawnOnEvent templateName="Ball" event="go" lifeTime="3"/></node>)");
    auto* spawner = get<SpawnOnEvent>(node);
    fire(node, "go");
    step(1.0);
    // The first node was made at 0 s and this one at 1 s, so with a life time of 3 s they end at 3
    // s and 4 s. The spawner is destroyed between the two ends.
    fire(node, "go");
    const std::vector<PoolHandle> nodes = SpawnProbeLog::nodes;
    ASSERT_EQ(nodes.size(), 2u);
    stepTo(3.0, 1.0);
    EXPECT_EQ(SpawnProbeLog::destroyedBy, std::vector<void*>{spawner});
    EXPECT_FALSE(NodeManager::isValid(nodes[0]));
    EXPECT_TRUE(NodeManager::isValid(nodes[1]));

    // The second node still has a second to live. Its life time runs on without the spawner, and
    // the event then carries null instead of a stale pointer.
    NodeManager::destroy(node, false);
    stepTo(4.0, 1.0);
    EXPECT_EQ(SpawnProbeLog::destroyedBy, (std::vector<void*>{spawner, nullptr}));
    EXPECT_EQ(SpawnProbeLog::destroyedAt, (std::vector<double>{3.0, 4.0}));
    EXPECT_FALSE(NodeManager::isValid(nodes[1]));

    // Life time 0 keeps the node.
    Node* keeper = load(R"(<node name="k"><SpawnOnEvent templateName="Ball" event="go"/></node>)");
    fire(keeper, "go");
    stepTo(100.0, 10.0);
    EXPECT_TRUE(NodeManager::isValid(SpawnProbeLog::nodes.back()));
}

TEST_F(SpawnerTest, ASpawnerOnTheInterfaceSpawnsUnderItOnCamera1OrAtThePointWithout)
{
    Node* node = load(R"(<node name="s" layer="UI" position="100 200"><SpawnOnEvent templateName="Ball"/></node>)");
    // Called before any camera exists, so there is nothing to convert the point with and it is
    // used as it is.
    get<SpawnOnEvent>(node)->spawn();
    EXPECT_EQ(spawnedNodes().at(0)->position(), V2f(100.0f, 200.0f)) << "no camera1: the point unconverted";

    RenderContext* window = Singleton<RenderContext>::instance();
    window->setHeadless(true);
    window->setWindowSize(V2u(1280, 1024));
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    config->createGroup(nullptr);
    config->setValue("designResolution", "1920 1080", "rendering", FixedSymbolize("level"));
    // The camera's settings have to be in the configuration before addCamera() is called for it.
    config->setValue("used", "true", "camera1", FixedSymbolize("level"));
    Camera2D* camera = the<RenderManager>()->addCamera("camera1", true);
    camera->setViewportSize(V2i(1280, 1024));
    // Moving the camera off the origin helps to make screen and world points differ; the assertion
    // below confirms that they do, as otherwise the second spawn would prove nothing.
    camera->setTargetPosition(V2f(30.0f, -40.0f), true);
    const V2f expected = camera->screenToWorld(V2f(100.0f, 200.0f));
    ASSERT_NE(expected, V2f(100.0f, 200.0f));
    get<SpawnOnEvent>(node)->spawn();
    EXPECT_EQ(spawnedNodes().at(1)->position(), expected);
    // The camera and the configuration belong to singletons, so both are reset here for the tests
    // that follow.
    the<RenderManager>()->unloadCameras();
    config->clear(false);
}

TEST_F(SpawnerTest, APersistentNodeJoinsTheSavedRootsOnlyWithASaveUser)
{
    Node* node = load(R"(<node name="s"><SpawnOnEvent templateName="Keeper"/></node>)");
    auto* spawner = get<SpawnOnEvent>(node);
    // The search compares addresses and never looks into the node, which is why it can also be
    // asked about kept after that node has been destroyed.
    auto inOrdered = [](Node* n) {
        const auto& roots = NodeManager::orderedRootNodes();
        return std::find(roots.begin(), roots.end(), n) != roots.end();
    };
    // Writes the save data into a fresh root each time and counts the node elements directly under
    // it, so one call does not add to the result of another.
    auto saved = [] {
        TiXmlElement root("root");
        SavegameManager::saveUserSyncData(&root, FixedSymbolize("level"));
        int n = 0;
        for (const TiXmlElement* e = root.FirstChildElement("node"); e; e = e->NextSiblingElement("node"))
            ++n;
        return n;
    };

    spawner->spawn(); // editor on: no save user
    Node* unsaved = spawnedNodes().at(0);
    EXPECT_TRUE(unsaved->scope().empty());
    EXPECT_FALSE(inOrdered(unsaved));
    EXPECT_EQ(saved(), 0);

    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize("player"));
    spawner->spawn();
    Node* kept = spawnedNodes().at(1);
    EXPECT_EQ(kept->scope(), FixedSymbolize("level"));
    EXPECT_TRUE(inOrdered(kept));
    // The count is 1 although two persistent nodes exist: setting a user later does not bring in
    // the node spawned without one.
    EXPECT_EQ(saved(), 1);
    NodeManager::destroy(kept, false);
    EXPECT_FALSE(inOrdered(kept));
}

TEST_F(SpawnerTest, AmountZeroStillRespreadsTheDepthWithReorderZ)
{
    Node* node = load(R"(<node name="s"><SpawnOnEvent templateName="Lamp" reorderZ="true"/></node>)");
    auto* spawner = get<SpawnOnEvent>(node);
    spawner->spawn();
    Node* lamp = spawnedNodes().at(0);
    auto* renderer = get<SpawnerLamp>(lamp);
    EXPECT_GE(renderer->layerZ(), 3.0f);
    EXPECT_LT(renderer->layerZ(), 6.0f);
    const float spread = renderer->layerZ();
    // Moves the renderer out of the range from 3 to 6 it was given, so that only a new spread can
    // bring it back.
    renderer->setLayerZ(12.0f);
    setText(spawner, "amount", "0");
    spawner->spawn();
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 1u);
    // Exact equality is intended: the same single renderer is spread again, so the same depth must
    // come out, although nothing was spawned.
    EXPECT_EQ(renderer->layerZ(), spread);
}

TEST_F(SpawnerTest, SpawnOnEventWithOnceSpendsItEvenWhileInactive)
{
    Node* node = load(R"(<node name="s"><SpawnOnEvent templateName="Ball" event="go" once="true"/></node>)");
    auto* spawner = get<SpawnOnEvent>(node);
    // The component is switched off but stays subscribed: the event makes no node, yet it sets
    // done, and switching on again does not give the chance back.
    spawner->setActive(false);
    fire(node, "go");
    EXPECT_TRUE(spawner->done());
    spawner->setActive(true);
    fire(node, "go");
    EXPECT_TRUE(SpawnProbeLog::nodes.empty());

    // A renamed event moves the subscription.
    Node* other = load(R"(<node name="o"><SpawnOnEvent templateName="Ball" event="go"/></node>)");
    get<SpawnOnEvent>(other)->setEvent(Symbolize("later"));
    fire(other, "go");
    EXPECT_TRUE(SpawnProbeLog::nodes.empty());
    fire(other, "later");
    EXPECT_EQ(SpawnProbeLog::nodes.size(), 1u);
}

TEST_F(SpawnerTest, AMissingTemplateOrAnInactiveSpawnerMakesNothing)
{
    Node* node = load(R"(<node name="s"><SpawnOnEvent templateName="Nothing"/></node>)");
    const size_t notes = noticeMark();
    get<SpawnOnEvent>(node)->spawn();
    // The one node is the spawner's own. The unchanged notice mark shows that an unknown template
    // name is passed over silently.
    EXPECT_EQ(NodeManager::numNodes(), 1u);
    EXPECT_EQ(noticeMark(), notes);
    Node* ball = load(R"(<node name="b"><SpawnOnEvent templateName="Ball"/></node>)");
    // Here the node is switched off and not the component, and even a direct call to spawn() then
    // makes nothing. The two nodes counted are the two spawners.
    ball->setActive(false);
    get<SpawnOnEvent>(ball)->spawn();
    EXPECT_EQ(NodeManager::numNodes(), 2u);
}

} // namespace
