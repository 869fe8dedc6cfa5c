// Behaviours that give the navigator targets and settings while their state lasts.
#include "components/ai/BrainFixture.h"

#include "components/ai/ConfigureNavigateBehaviour.h"
#include "components/ai/DeadBehaviour.h"
#include "components/ai/Navigate.h"
#include "components/ai/NavigateToBehaviour.h"
#include "components/ai/PilotBase.h"
#include "core/GameClock.h"

#include <cmath>
#include <limits>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Each test builds one creature from XML, switches its brain between states and checks what the
// behaviours did to the navigator: its target, its routing and distance settings, and the events
// it sent. Time passes only through walk(), so a state change takes effect on the pilot only after
// the test walks on. Loops that build several creatures destroy each one before the next.
class NavigateBehaviourTest : public BrainTest {
protected:
    // A creature at the origin with a brain, a pilot, a navigator of those
    // attributes and more components, started; its navigation events heard.
    Navigate* creature(const std::string& navigate, const std::string& more)
    {
        // The pilot starts disabled, so finding it enabled later proves that the navigator
        // switched it on.
        m_node = level(R"(<node name="fox" position="0 0"><Brain/><PilotBase enabled="false"/><Navigate )" + navigate + "/>" +
                       more + "</node>");
        // Listening starts once the level is up, so events sent while the creature was being built
        // are not counted.
        heard.listen(m_node, {"routed", "startMoving", "stopMoving"});
        return get<Navigate>(m_node);
    }
    // The state is changed through the brain's property.
    void enter(const char* state) { write(get<Brain>(m_node), "currentState", Symbolize(state)); }
    size_t count(const char* event) const { return size_t(std::count(heard.names.begin(), heard.names.end(), event)); }
    // The creature walks by its pilot at 10 units a second for one tick, then steers.
    void walk()
    {
        // The move uses the direction left by the previous steering, and the steering then sees
        // the new position. Swapping the two would shift every walk by one tick.
        const float dt = float(GameClock::TICK_DURATION);
        m_node->setPosition(m_node->position() + get<PilotBase>(m_node)->direction() * 10.0f * dt);
        get<Navigate>(m_node)->update(UpdateStage::TickControl);
    }

    Node* m_node = nullptr;
    BrainHeard heard;
};

} // namespace

TEST_F(NavigateBehaviourTest, RegistersTheirSettings)
{
    EXPECT_TRUE(ComponentManager::isAbstract(NavigateBehaviour::_info.type));
    EXPECT_STREQ(NavigateBehaviour::_info.parentName.c_str(), "Behaviour");
    EXPECT_STREQ(NavigateToBehaviour::_info.parentName.c_str(), "NavigateBehaviour");
    EXPECT_STREQ(DeadBehaviour::_info.parentName.c_str(), "NavigateBehaviour");
    EXPECT_STREQ(ConfigureNavigateBehaviour::_info.parentName.c_str(), "Behaviour");
    const PropertyBase* distance =
        ComponentManager::getComponentProperty(FixedSymbolize("ConfigureNavigateBehaviour"), "targetReachedDistance");
    ASSERT_NE(distance, nullptr);
    // The minimum of -1 leaves room for the negative value that means "do not touch the distance",
    // which is also the default checked below.
    EXPECT_STREQ(distance->description().c_str(), "step=0.5 min=-1 max=100000");
    Node* n = load(R"(<node name="c"><Brain/><NavigateToBehaviour state="routine" useRouter="true" target="3 4"/>
        <ConfigureNavigateBehaviour state="alert"/></node>)");
    auto* to = get<NavigateToBehaviour>(n);
    EXPECT_TRUE(to->useRouter());
    EXPECT_EQ(to->target(), V2f(3.0f, 4.0f));
    auto* configure = get<ConfigureNavigateBehaviour>(n);
    EXPECT_TRUE(read<bool>(configure, "usePathfinder"));
    EXPECT_FALSE(read<bool>(configure, "stop"));
    EXPECT_EQ(read<float>(configure, "targetReachedDistance"), -1.0f);
}

TEST_F(NavigateBehaviourTest, UseRouterHoldsForTheStateAndTheSavedValueComesBack)
{
    // The navigator starts with routing on. The first behaviour names no useRouter and the second
    // asks for it, so the two states pull the live value in opposite directions.
    Navigate* nav = creature(R"(useRouter="true")", R"(<NavigateToBehaviour state="alert" target="5 0"/>
        <NavigateToBehaviour name="routing" state="panic" useRouter="true" target="5 0"/>)");
    enter("alert");
    EXPECT_FALSE(nav->useRouter()) << "the behaviour's default switches routing off";
    EXPECT_TRUE(nav->savedUseRouter());
    enter("panic");
    EXPECT_TRUE(nav->useRouter());
    // Saved and live values are now set apart: saved false, live true. Routing was also on before
    // the state, so only a return to the saved value can give false after leaving.
    nav->setSavedUseRouter(false);
    nav->setUseRouter(true);
    enter("routine");
    EXPECT_FALSE(nav->useRouter()) << "the saved value, not the one from before the state";
}

TEST_F(NavigateBehaviourTest, EnteringTheStateTwiceSendsTheTargetTwice)
{
    struct Case {
        const char* navigate;
        size_t routes;
    };
    // With the offset at 100 the second target lies 0 units from the first, well under the limit,
    // and the route is still being followed, so no second "routed" is sent.
    const Case cases[] = {
        {"", 2u},
        {R"(newTargetMinOffset="100")", 1u}, // still following the first route: the same target is refused
    };
    for (const Case& c : cases) {
        // The names heard from the previous creature would otherwise add to this one's count.
        heard.names.clear();
        Navigate* nav = creature(c.navigate, R"(<NavigateToBehaviour state="alert" target="50 0"/>)");
        enter("alert");
        EXPECT_EQ(nav->target(), V2f(50.0f, 0.0f));
        walk();
        // No behaviour here belongs to "alarm". It is passed through so that "alert" is really
        // entered a second time.
        enter("alarm");
        enter("alert");
        EXPECT_EQ(count("routed"), c.routes) << c.navigate;
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(NavigateBehaviourTest, ConfigureLeavesTheLiveDistanceForNegativeOrNaNAndResetsItOnExit)
{
    struct Case {
        float distance;
        float inState;
    };
    // The saved distance is 2 and the live one 3 when the state begins. -1 and NaN leave the 3
    // alone, while 0 is a real distance and is applied like 7.5. Leaving the state gives 2 in all
    // four rows.
    const Case cases[] = {
        {-1.0f, 3.0f},
        {std::numeric_limits<float>::quiet_NaN(), 3.0f},
        {0.0f, 0.0f},
        {7.5f, 7.5f},
    };
    for (const Case& c : cases) {
        Navigate* nav = creature(R"(targetReachedDistance="2")", R"(<ConfigureNavigateBehaviour state="alert" usePathfinder="false"/>)");
        write(get<ConfigureNavigateBehaviour>(m_node), "targetReachedDistance", c.distance);
        // It must differ from the saved 2, or "left alone" and "reset" would look the same.
        nav->setTargetReachedDistance(3.0f); // an override from elsewhere
        enter("alert");
        EXPECT_EQ(nav->targetReachedDistance(), c.inState) << c.distance;
        EXPECT_FALSE(nav->usePathFinder());
        enter("routine");
        EXPECT_EQ(nav->targetReachedDistance(), 2.0f) << c.distance;
        EXPECT_TRUE(nav->usePathFinder());
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(NavigateBehaviourTest, ConfigureWithStopEndsTheWalk)
{
    Navigate* nav = creature("", R"(<NavigateToBehaviour state="routine" target="50 0"/>
        <ConfigureNavigateBehaviour state="alert" stop="true"/>)");
    write(get<Brain>(m_node), "currentState", Symbolize("routine"));
    // The first step steers towards (50, 0) and the second moves, so there is a walk to end.
    walk();
    walk();
    EXPECT_TRUE(get<PilotBase>(m_node)->enabled());
    enter("alert");
    for (int i = 0; i < 10; ++i)
        walk();
    EXPECT_FALSE(get<PilotBase>(m_node)->enabled());
    // The target has moved from (50, 0) to the very spot where the creature stands.
    EXPECT_EQ(nav->target(), m_node->position());
}

TEST_F(NavigateBehaviourTest, DeadStopsTheCreatureWhereItStandsWithOneStopMoving)
{
    creature("", R"(<NavigateToBehaviour state="routine" target="50 0"/><DeadBehaviour state="unconscious"/>)");
    // "alert" has no behaviour here, so the following entry into "routine" is a change of state
    // whatever the brain began with.
    enter("alert");
    enter("routine");
    for (int i = 0; i < 20; ++i)
        walk();
    EXPECT_TRUE(get<PilotBase>(m_node)->enabled());
    // Twenty steering steps along one route announce the start once, not once per step.
    EXPECT_EQ(count("startMoving"), 1u);
    const float x = m_node->position().x;
    // Without this distance covered, standing still after "unconscious" would prove nothing.
    EXPECT_GT(x, 0.5f);
    enter("unconscious");
    for (int i = 0; i < 20; ++i)
        walk();
    EXPECT_FALSE(get<PilotBase>(m_node)->enabled());
    // Counted after twenty more steps, so a repeated announcement while lying still would fail
    // here.
    EXPECT_EQ(count("stopMoving"), 1u);
    EXPECT_NEAR(m_node->position().x, x, 0.5f) << "stopped where it stood";
}
