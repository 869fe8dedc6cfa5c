// Homes: a dweller flies to its housing when its creature brain is back in
// routine (or accomplished, when asked), and a housing spawns its creatures
// and tells them where home is.
#include "games/Tarnvale/creatures/CreaturesFixture.h"

#include "Tarnvale/creatures/AlarmedByIntruder.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/creatures/other/Dweller.h"
#include "Tarnvale/creatures/other/Housing.h"
#include "actions/ActionManager.h"
#include "core/TemplateManager.h"

using namespace KRN;
using namespace KRN::Test;

namespace KorrinGames::Test {

namespace {

// Builds creatures from XML, drives them through events and brain states, and checks whether their
// FlyToPosition ends up active and aimed at the housing node. The start() and startLevel() helpers
// must run in that order before the brain has a state to react to. Tests then call sendAway() to
// reset the flight, so that a trip home started by an earlier step is not mistaken for the one
// under test. The last two tests look at creatures made by Spawner components on the housing node.
const V2f kDwellerHome(30.0f, 5.0f);
const V2f kDwellerAway(-50.0f, 40.0f);

class DwellerHousingTest : public CreaturesTest {
protected:
    void SetUp() override
    {
        CreaturesTest::SetUp();
        Singleton<ActionManager>::instance()->init();
        TiXmlDocument document;
        document.Parse(R"(<root>
            <node templateName="Homebird"><CreatureBrain/><Dweller/><FlyToPosition active="false"/></node>
            <node templateName="Guardbird"><CreatureBrain/><AlarmedByIntruder/><Dweller/></node>
        </root>)");
        // Parsing begins at the first template under the root. The spawner test uses both
        // templates, so the parse must go on from there to the sibling.
        Singleton<TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                           FixedSymbolize("level"));
    }
    void TearDown() override
    {
        // Running actions are killed while the nodes still exist. The template manager is a
        // singleton that outlives the fixture, so it is emptied for the next test, which loads the
        // same template names again.
        Singleton<ActionManager>::instance()->killAll();
        CreaturesTest::TearDown();
        Singleton<TemplateManager>::instance()->clear();
    }

    static Node* nest(const char* name = "nest", const std::string& extra = "")
    {
        // The position must stay equal to kDwellerHome, because flyingHome() compares against that
        // constant and not against the node. Whatever is passed as extra lands beside the Housing,
        // which is where the spawner tests put their Spawner elements.
        return load(std::string("<node name=\"") + name + "\" position=\"30 5\"><Housing/>" + extra + "</node>");
    }
    // A creature with a brain, a dweller of those attributes and an idle
    // flight. A stun's end sends it home at the end of the frame.
    Node* creature(const std::string& dwellerAttributes)
    {
        // The text is pasted inside the Dweller tag, so it has to be plain attributes. Each call
        // replaces m_node, and dweller(), brain() and flight() then refer to the newest creature
        // only.
        m_node = load(R"(<node name="bird"><CreatureBrain/><Dweller )" + dwellerAttributes +
                      R"(/><FlyToPosition active="false"/></node>)");
        return m_node;
    }
    Dweller* dweller() const { return get<Dweller>(m_node); }
    CreatureBrain* brain() const { return get<CreatureBrain>(m_node); }
    FlyToPosition* flight() const { return get<FlyToPosition>(m_node); }
    // The flight idle and aimed elsewhere, so a trip home shows.
    void sendAway()
    {
        flight()->setActive(false);
        flight()->setTarget(kDwellerAway);
    }
    // Exact comparison works because the target is the home's position as loaded. It fits only a
    // nest left at 30 5; a test with a home elsewhere has to compare the target itself.
    bool flyingHome() const { return flight()->active() && flight()->target() == kDwellerHome; }
    void enter(const char* state) { brain()->setCurrentStateName(Symbolize(state)); }

    // Every live node that carries a Dweller.
    static std::vector<Node*> dwellingNodes()
    {
        std::vector<Node*> out;
        const auto& pool = NodeManager::nodes();
        for (u32 k = 0; k < NodeManager::numNodes(); ++k) {
            // Live nodes need not sit in the first slots, so the k-th used id gives the slot to
            // read. The pool is handed out as const, while the callers need nodes they can work
            // with.
            Node* node = const_cast<Node*>(&pool[pool.usedIds()[k]]);
            if (node->getComponent<Dweller>())
                out.push_back(node);
        }
        return out;
    }

    Node* m_node = nullptr;
};

} // namespace

TEST_F(DwellerHousingTest, TheHomeResolvesOnceItExistsAndRoutineAtTheStartFliesThere)
{
    creature(R"(housingName="nest")");
    EXPECT_EQ(dweller()->housingNode(), nullptr) << "the home is built after the creature";
    Node* home = nest();
    EXPECT_EQ(dweller()->housingNode(), nullptr);
    // The creature was loaded before its nest, so the name found nothing then, and building the
    // nest does not announce itself to the dweller. Startup is what makes it look again.
    start();
    EXPECT_EQ(dweller()->housingNode(), home) << "resolved again at SceneLoaded";
    EXPECT_FALSE(flight()->active()) << "no brain state yet at SceneLoaded";
    startLevel();
    EXPECT_EQ(brain()->currentStateName(), Symbolize("routine"));
    EXPECT_TRUE(flyingHome());
    home->setPosition(V2f(200.0f, 0.0f));
    EXPECT_EQ(dweller()->housingNode(), home) << "however far the creature is from it";
}

TEST_F(DwellerHousingTest, AccomplishedAndStunsFollowTheSwitch)
{
    struct Case {
        const char* attributes;
        bool homeOnAccomplished;
    };
    // The first case leaves the attribute out and expects the same as "true", which pins down the
    // default.
    for (const Case c : {Case{"", true}, Case{R"(goHomeOnAccomplished="true")", true},
                         Case{R"(goHomeOnAccomplished="false")", false}}) {
        nest();
        creature(std::string(R"(housingName="nest" )") + c.attributes);
        start();
        startLevel();
        sendAway();
        enter("accomplished");
        EXPECT_EQ(flyingHome(), c.homeOnAccomplished) << c.attributes;
        // Entering accomplished may already have started the flight, so it is reset here to show
        // what the stun's end does alone.
        sendAway();
        send(m_node, "exitStunned");
        frame(0.0);
        EXPECT_EQ(flyingHome(), c.homeOnAccomplished) << "a stun ending in accomplished: " << c.attributes;
        sendAway();
        enter("alarm");
        send(m_node, "exitStunned");
        frame(0.0);
        EXPECT_FALSE(flyingHome()) << "a stun ending in alarm: " << c.attributes;
        // The flight is still idle from the alarm step, so only this return to routine can have
        // started it, and it does so whatever the attribute says.
        enter("routine");
        EXPECT_TRUE(flyingHome()) << "home once the alarm is over: " << c.attributes;
        // The next case loads "nest" and "bird" again. With the old ones gone, the housing name
        // can only find the new nest.
        NodeManager::destroy(m_node, false);
        NodeManager::destroy(Node::find(Symbolize("nest")), false);
    }
}

// A flier that came down away from home, past a narrow perch, flies home
// again; one that came down within its flight's "pointReachedDistance" of
// home (here 1) stays, and one that is not in routine waits for it.
TEST_F(DwellerHousingTest, LandingAwayFromHomeInRoutineFliesHomeAgain)
{
    struct Case {
        V2f landedAt;
        const char* state;
        bool home;
    };
    // The first two spots are 0.5 and 0.9 from home, inside the distance of 1, and the third is
    // 1.2 away. The fourth is only 0.4 off along x but about 6 below, so the height has to count
    // as well. The last repeats that spot in alarm, where landing must start nothing.
    for (const Case c : {Case{kDwellerHome + V2f(0.0f, -0.5f), "routine", false},
                         Case{kDwellerHome + V2f(-0.9f, 0.0f), "routine", false},
                         Case{kDwellerHome + V2f(1.2f, 0.0f), "routine", true},
                         Case{kDwellerHome + V2f(0.4f, -6.0f), "routine", true},
                         Case{kDwellerHome + V2f(0.4f, -6.0f), "alarm", false}}) {
        SCOPED_TRACE(testing::Message() << c.landedAt.x << ", " << c.landedAt.y << " in " << c.state);
        nest();
        creature(R"(housingName="nest")");
        start();
        startLevel();
        enter(c.state);
        // This comes after the state change because entering routine starts a flight of its own,
        // which would hide the effect of landing.
        sendAway();
        m_node->setPosition(c.landedAt);
        send(m_node, "enterIdleGround");
        EXPECT_EQ(flyingHome(), c.home);
        NodeManager::destroy(m_node, false);
        NodeManager::destroy(Node::find(Symbolize("nest")), false);
    }
}

TEST_F(DwellerHousingTest, TheAccomplishedSwitchConnectsOnceAndDisconnects)
{
    nest();
    creature(R"(housingName="nest" goHomeOnAccomplished="false")");
    start();
    startLevel();
    Event* accomplished = the<EventManager>()->getEvent(m_node, "enterAccomplished");
    // Other components may listen to this event too, so the count with the switch off serves as
    // the baseline. Writing true twice must give one more than that, not two, and writing false
    // must return to it exactly.
    const size_t others = accomplished->numConnections();
    EXPECT_FALSE(accomplished->isConnected(dweller()));
    write(dweller(), "goHomeOnAccomplished", true);
    write(dweller(), "goHomeOnAccomplished", true);
    EXPECT_TRUE(accomplished->isConnected(dweller()));
    EXPECT_EQ(accomplished->numConnections(), others + 1);
    write(dweller(), "goHomeOnAccomplished", false);
    EXPECT_FALSE(accomplished->isConnected(dweller()));
    EXPECT_EQ(accomplished->numConnections(), others);
    sendAway();
    enter("accomplished");
    EXPECT_FALSE(flyingHome());
}

TEST_F(DwellerHousingTest, ARunTimeHomeResolvesAtOnceAndIsFlownToAtTheNextRoutine)
{
    nest();
    Node* other = nest("otherNest");
    other->setPosition(V2f(-30.0f, 5.0f));
    creature(R"(housingName="nest")");
    start();
    startLevel();
    enter("alarm");
    sendAway();
    // The brain is in alarm at this point, so resolving the new name can be seen apart from the
    // flight, which waits for routine.
    write(dweller(), "housingName", Symbolize("otherNest"));
    EXPECT_EQ(dweller()->housingNode(), other);
    EXPECT_FALSE(flight()->active()) << "a new name starts no flight";
    EXPECT_EQ(flight()->target(), kDwellerAway);
    enter("routine");
    EXPECT_TRUE(flight()->active());
    EXPECT_EQ(flight()->target(), V2f(-30.0f, 5.0f));
    write(dweller(), "housingName", Symbolize("nowhere"));
    EXPECT_EQ(dweller()->housingNode(), nullptr);
    sendAway();
    // The brain is already in routine, so it goes through alarm first to make the next line a real
    // change of state.
    enter("alarm");
    enter("routine");
    EXPECT_FALSE(flight()->active()) << "no home, no flight";
}

TEST_F(DwellerHousingTest, ANodeWithoutAHousingOrAFlightIsNoTrouble)
{
    load(R"(<node name="stump" position="30 5"/>)");
    creature(R"(housingName="stump")");
    // Loaded directly and not through creature(), so m_node stays the bird. The walker has a valid
    // home but no FlyToPosition, and entering routine must cope with that without a notice.
    Node* walker = load(R"(<node name="walker"><CreatureBrain/><Dweller housingName="nest"/></node>)");
    nest();
    start();
    startLevel();
    EXPECT_EQ(dweller()->housingNode(), nullptr) << "a node without a Housing is no home";
    EXPECT_FALSE(flight()->active());
    EXPECT_EQ(get<Dweller>(walker)->housingNode(), Node::find(Symbolize("nest")));
    EXPECT_TRUE(notices.notices().empty());
}

TEST_F(DwellerHousingTest, ADwellerWithoutABrainSaysSoOnceAndNeverFliesHome)
{
    nest();
    Node* stray = load(R"(<node name="stray"><Dweller housingName="nest"/><FlyToPosition active="false"/></node>)");
    start();
    startLevel();
    // Each of these events could send a dweller home. Together they must still leave a single
    // notice, and the frame afterwards covers the work a stun's end puts off.
    for (const char* event : {"enterRoutine", "exitStunned", "enterAccomplished"})
        send(stray, event);
    frame(0.0);
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_NE(notices.texts()[0].find("Dweller"), std::string::npos) << notices.texts()[0];
    EXPECT_NE(notices.texts()[0].find("CreatureBrain"), std::string::npos) << notices.texts()[0];
    EXPECT_FALSE(get<FlyToPosition>(stray)->active());
}

TEST_F(DwellerHousingTest, ADestroyedHomeIsNoHome)
{
    Node* home = nest();
    creature(R"(housingName="nest")");
    start();
    startLevel();
    // The dweller resolved this node during startup, so the test shows that it does not hold on to
    // a destroyed one.
    NodeManager::destroy(home, false);
    EXPECT_EQ(dweller()->housingNode(), nullptr);
    sendAway();
    enter("alarm");
    enter("routine");
    EXPECT_FALSE(flight()->active());
    EXPECT_EQ(flight()->target(), kDwellerAway);
}

TEST_F(DwellerHousingTest, TwoSpawnersShareTheirPoolAndEveryCreatureIsTold)
{
    // The pool of 3 counts for the whole node: the first spawner takes 2 places, the second asks
    // for 2 but finds 1 left, and the third asks for none. The creatures exist as soon as the node
    // is loaded, before start().
    Node* home = nest("nest", R"(<Spawner templateName="Homebird" amount="2" poolSize="3"/>
                                 <Spawner templateName="Guardbird" amount="2" poolSize="3"/>
                                 <Spawner templateName="Homebird" amount="0" poolSize="3"/>)");
    std::vector<Node*> homebirds, guardbirds;
    for (Node* node : dwellingNodes()) {
        // Only the Guardbird template carries AlarmedByIntruder, which is how the two kinds are
        // told apart.
        if (node->getComponent<AlarmedByIntruder>())
            guardbirds.push_back(node);
        else if (node->getComponent<Dweller>())
            homebirds.push_back(node);
    }
    ASSERT_EQ(homebirds.size(), 2u);
    ASSERT_EQ(guardbirds.size(), 1u) << "the second spawner fills the shared pool of 3";
    for (Node* node : homebirds)
        EXPECT_EQ(get<Dweller>(node)->housingName(), home->fullName());
    EXPECT_EQ(get<Dweller>(guardbirds[0])->housingName(), home->fullName());
    EXPECT_EQ(get<AlarmedByIntruder>(guardbirds[0])->triggerNodeName(), home->fullName())
        << "the alarm watches the home node too";
    start();
    startLevel();
    for (Node* node : homebirds)
        EXPECT_EQ(get<Dweller>(node)->housingNode(), home);
}

TEST_F(DwellerHousingTest, TheHousingsNameWinsOverTheTemplates)
{
    TiXmlDocument document;
    document.Parse(R"(<node templateName="Strayhomebird"><CreatureBrain/><Dweller housingName="elsewhere"/></node>)");
    Singleton<TemplateManager>::instance()->parseScene(document.RootElement(), FixedSymbolize("level"));
    // This node is a real housing, so the template's own name would resolve if it were kept. The
    // final check therefore fails if the wrong name wins, instead of merely finding no home.
    load(R"(<node name="elsewhere"><Housing/></node>)");
    Node* home = nest("nest", R"(<Spawner templateName="Strayhomebird"/>)");
    start();
    const std::vector<Node*> spawned = dwellingNodes();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(get<Dweller>(spawned[0])->housingNode(), home);
}

} // namespace KorrinGames::Test
