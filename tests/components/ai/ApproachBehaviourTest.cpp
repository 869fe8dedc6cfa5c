// Going after the intruder: the aim (intruder, predicted meeting point or a
// blend), when a new target is handed over, the lift over unreachable aims,
// "canMove", and pausing the approach after stops.
#include "components/ai/BehavioursFixture.h"

#include "base/Initializer.h"
#include "components/ai/ApproachIntruderBehaviour.h"
#include "components/ai/Navigate.h"
#include "components/ai/PauseApproachBehaviour.h"
#include "components/ai/WorldView.h"
#include "components/logic/Pathfinder.h"
#include "core/GeometryUtils.h"

using namespace KRN;
using namespace KRN::Test;

namespace KRN::Test {

// Stands in for the species' mammal movement where none is built in: the
// approach reads it only by class and property name.
class ApproachTestMammal : public Component {
    KRN_COMPONENT_NAMED(ApproachTestMammal, "MammalMovement", Component, 0)
public:
    static void declareProperties(ComponentProperties<ApproachTestMammal>& p)
    {
        p.member("canMove", &ApproachTestMammal::canMove, true);
    }
    bool canMove = true;
};

} // namespace KRN::Test

namespace {

const V2f kApproachNoTarget(-1000.0f, -1000.0f);

class ApproachBehaviourTest : public BehavioursTest {
protected:
    void SetUp() override
    {
        // Registered only when no real "MammalMovement" is: the registrations
        // run first, so the check sees every class there is.
        static bool checked = false;
        if (!checked) {
            checked = true;
            Initializer::Initialize();
            if (!ComponentManager::isRegistered("MammalMovement"))
                ApproachTestMammal::registerPreMain();
        }
        BehavioursTest::SetUp();
    }

    // A fox at the origin chasing in "alarm", and a hare with a body at p
    // as its intruder.
    ApproachIntruderBehaviour* chase(V2f p, const std::string& approach, const std::string& navigate = "",
                                     const std::string& more = "", const std::string& hare = "")
    {
        m_hare = node("<node name=\"hare\" position=\"" + at(p) + "\" " + hare +
                      "><Box2dBody gravityScale=\"0\"/></node>");
        m_fox = node(R"(<node name="fox" position="0 0"><Brain/><WorldView/><PilotBase/>
            <Navigate usePathFinder="false" )" + navigate + R"(/><Pathfinder collisionGrid="grid"/>
            <ApproachIntruderBehaviour state="alarm" )" + approach + "/>" + more + "</node>");
        m_fox->getComponent<WorldView>()->setIntruder(m_hare, nullptr);
        nav()->setTarget(kApproachNoTarget); // a target no aim is
        enter(m_fox, "alarm");
        return m_fox->getComponent<ApproachIntruderBehaviour>();
    }
    Navigate* nav() const { return m_fox->getComponent<Navigate>(); }
    // Six by six cells of 10 units; the bottom three rows of the last three
    // columns are rock (reachable means a passable cell in the 3 x 3 around).
    static void rockyGrid()
    {
        std::vector<V2u> rock;
        for (u32 x = 3; x < 6; ++x)
            for (u32 y = 0; y < 3; ++y)
                rock.push_back(V2u(x, y));
        grid(6, 6, rock);
    }
    static void think(ApproachIntruderBehaviour* a) { a->update(UpdateStage::TickLogic); }
    void moveHare(V2f p)
    {
        m_hare->setPosition(p);
        m_hare->setDirty();
    }

    Node* m_fox = nullptr;
    Node* m_hare = nullptr;
};

} // namespace

TEST_F(ApproachBehaviourTest, AimsAtTheIntruderThePredictedMeetingOrABlend)
{
    const V2f hare(30.0f, 0.0f);
    const V2f v(-5.0f, 10.0f);
    const V2f predicted = GeometryUtils::predictIntersection(V2f(0.0f), V2f(30.0f, 30.0f), hare, v, 3.0f);
    struct Case {
        const char* approach;
        V2f velocity;
        const char* hare;
        V2f aim;
    };
    const Case cases[] = {
        {R"(intersectionFactor="1")", v, "", predicted},
        {R"(intersectionFactor="0.5")", v, "", hare * 0.5f + predicted * 0.5f},
        {R"(intersectionFactor="1")", V2f(30.0f, -30.0f), "", hare}, // the pursuer's own speed
        {R"(intersectionFactor="0")", v, R"(pivot="2 1")", hare + V2f(2.0f, 1.0f)},
        {R"(intersectionFactor="0" targetOffset="0 3")", v, "", hare + V2f(0.0f, 3.0f)},
    };
    ASSERT_NE(predicted, hare);
    for (const Case& c : cases) {
        ApproachIntruderBehaviour* a = chase(hare, c.approach, "", "", c.hare);
        m_hare->getComponent<Box2dBody>()->setVelocity(c.velocity);
        think(a);
        EXPECT_NEAR(nav()->target().x, c.aim.x, 1e-4f) << c.approach << c.hare;
        EXPECT_NEAR(nav()->target().y, c.aim.y, 1e-4f) << c.approach << c.hare;
        NodeManager::destroy(m_fox, false);
        NodeManager::destroy(m_hare, false);
    }
}

TEST_F(ApproachBehaviourTest, ANewTargetOnlyOutsideTheReachedDistanceAndOnceTheAimHasMovedFarEnough)
{
    struct Case {
        float distance;
        bool targeted;
    };
    for (const Case& c : {Case{10.5f, false}, Case{11.5f, true}}) {
        ApproachIntruderBehaviour* a = chase(V2f(c.distance, 0.0f), "", R"(targetReachedDistance="10")");
        think(a);
        EXPECT_EQ(nav()->target() != kApproachNoTarget, c.targeted) << c.distance;
        NodeManager::destroy(m_fox, false);
        NodeManager::destroy(m_hare, false);
    }

    ApproachIntruderBehaviour* a = chase(V2f(100.0f, 0.0f), "");
    think(a);
    ASSERT_EQ(nav()->target(), V2f(100.0f, 0.0f));
    ASSERT_TRUE(nav()->targetReachable());
    think(a);
    EXPECT_EQ(nav()->target(), V2f(100.0f, 0.0f));
    moveHare(V2f(100.0f, 15.0f)); // within 0.2 of about 101
    think(a);
    EXPECT_EQ(nav()->target(), V2f(100.0f, 0.0f));
    moveHare(V2f(100.0f, 25.0f));
    think(a);
    EXPECT_EQ(nav()->target(), V2f(100.0f, 25.0f));
    // Entering again sets a target at once, moved or not.
    nav()->setTarget(V2f(90.0f, 25.0f));
    enter(m_fox, "routine");
    enter(m_fox, "alarm");
    think(a);
    EXPECT_EQ(nav()->target(), V2f(100.0f, 25.0f));
}

TEST_F(ApproachBehaviourTest, AMammalThatCannotMoveGetsNoTargetButItsAimIsKept)
{
    for (bool canMove : {false, true}) {
        ApproachIntruderBehaviour* a = chase(V2f(20.0f, 5.0f), "", "", "<MammalMovement/>");
        ASSERT_TRUE(m_fox->setPropertyValue("MammalMovement", "canMove", &canMove));
        think(a);
        EXPECT_EQ(nav()->target() != kApproachNoTarget, canMove);
        EXPECT_EQ(a->lastAim(), V2f(20.0f, 5.0f));
        NodeManager::destroy(m_fox, false);
        NodeManager::destroy(m_hare, false);
    }
}

TEST_F(ApproachBehaviourTest, AnUnreachableAimIsLiftedUntilThePathfinderReachesIt)
{
    rockyGrid();
    ApproachIntruderBehaviour* a = chase(V2f(45.0f, 5.0f), "");
    think(a);
    EXPECT_EQ(nav()->target(), V2f(45.0f, 5.0f));
    // The navigator reports the leg unreachable: the aim goes up in steps of 5.
    a->onRouted(nullptr);
    EXPECT_FALSE(a->unreachable()) << "a reachable route";
    nav()->setUsePathFinder(true);
    nav()->setTarget(V2f(45.0f, 5.0f));
    EXPECT_FALSE(nav()->targetReachable());
    EXPECT_TRUE(a->unreachable());
    moveHare(V2f(45.0f, 0.0f)); // far enough from the old target to need a new one
    think(a);
    EXPECT_EQ(a->lastAim(), V2f(45.0f, 20.0f)) << "the first point above the rock";
    EXPECT_TRUE(nav()->usePathFinder());
    moveHare(V2f(25.0f, 5.0f)); // reachable again
    think(a);
    EXPECT_FALSE(a->unreachable());
    EXPECT_EQ(nav()->target(), V2f(25.0f, 5.0f));
}

TEST_F(ApproachBehaviourTest, StopsPauseTheApproachForPauseSecondsOrForGood)
{
    struct Case {
        const char* pause;
        bool backAfter;
    };
    for (const Case& c : {Case{"2", true}, Case{"-1", false}}) {
        chase(V2f(20.0f, 0.0f), "", "", std::string("<PauseApproachBehaviour state=\"alarm\" pause=\"") + c.pause + "\"/>");
        auto* a = m_fox->getComponent<ApproachIntruderBehaviour>();
        auto* pause = m_fox->getComponent<PauseApproachBehaviour>();
        ASSERT_EQ(pause->approach(), a);
        const double t0 = now();
        EXPECT_TRUE(a->active());
        the<EventManager>()->getEvent(m_fox, "stopMoving")->emit(nullptr);
        EXPECT_FALSE(a->active()) << c.pause;
        runTo(t0 + 1.9);
        EXPECT_FALSE(a->active()) << c.pause;
        runTo(t0 + 2.1);
        EXPECT_EQ(a->active(), c.backAfter) << c.pause;
        // Writing the pause in play pauses at once.
        a->setActive(true);
        write(pause, "pause", 0.5f);
        EXPECT_FALSE(a->active());
        runTo(t0 + 2.7);
        EXPECT_TRUE(a->active());
        NodeManager::destroy(m_fox, false);
        NodeManager::destroy(m_hare, false);
    }
}

TEST_F(ApproachBehaviourTest, WithoutItsComponentsItIsReportedOnceAndDoesNothing)
{
    Node* hare = node(R"(<node name="hare" position="20 0"/>)");
    Node* fox = node(R"(<node name="fox"><Brain/><WorldView/><Navigate/><ApproachIntruderBehaviour state="alarm"/></node>)");
    fox->getComponent<WorldView>()->setIntruder(hare, nullptr);
    fox->getComponent<Navigate>()->setTarget(kApproachNoTarget);
    enter(fox, "alarm");
    auto* a = fox->getComponent<ApproachIntruderBehaviour>();
    for (int i = 0; i < 3; ++i)
        a->update(UpdateStage::TickLogic);
    EXPECT_EQ(fox->getComponent<Navigate>()->target(), kApproachNoTarget);
    const std::vector<std::string> told = noticesAbout("ApproachIntruderBehaviour");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Pathfinder"), std::string::npos) << told[0];
}

TEST_F(ApproachBehaviourTest, ALiftedAimBesideItSwitchesThePathfinderOffForTheState)
{
    rockyGrid();
    m_hare = node(R"(<node name="hare" position="45 0"/>)");
    m_fox = node(R"(<node name="fox" position="40 18"><Brain/><WorldView/><PilotBase/><Navigate/>
        <Pathfinder collisionGrid="grid"/><ApproachIntruderBehaviour state="alarm"/></node>)");
    m_fox->getComponent<WorldView>()->setIntruder(m_hare, nullptr);
    enter(m_fox, "alarm");
    auto* a = m_fox->getComponent<ApproachIntruderBehaviour>();
    think(a); // the target in the rock: no route
    ASSERT_FALSE(nav()->targetReachable());
    nav()->setTarget(V2f(45.0f, 0.0f)); // routed again, now that the aim is the last one
    ASSERT_TRUE(a->unreachable());
    think(a);
    EXPECT_EQ(a->lastAim(), V2f(45.0f, 20.0f));
    EXPECT_FALSE(nav()->usePathFinder()) << "5 and 2 units from it: straight there";
    enter(m_fox, "routine");
    EXPECT_TRUE(nav()->usePathFinder()) << "the saved value back";
}
