// Lost objects on real bodies, the reset of a dropped object after its
// time-out with a real grabber, and the seeker's take-back through a real
// trigger: found once, listed, filters told, known again after a reload.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/gameplay/LostObject.h"
#include "Tarnvale/gameplay/ResetPosition.h"
#include "Tarnvale/gameplay/Seeker.h"
#include "components/ai/Brain.h"
#include "components/flow/UniqueObject.h"
#include "components/logic/NodeFilter.h"
#include "core/Notices.h"
#include "gameflow/SavegameManager.h"
#include "gameflow/UniqueObjectManager.h"

#include <box2d/b2_body.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

std::vector<std::string> seekerNotices;
void hearSeekerNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    if (std::string(text).rfind("Seeker", 0) == 0)
        seekerNotices.emplace_back(text);
}

const char* const lostBody = R"(<Box2dBody gravityScale="0"/><Path points="-0.3 -0.3, 0.3 -0.3, 0.3 0.3, -0.3 0.3"/>
    <Box2dFixture collisionCategory="dynamic" collisionMask="environment,dynamic,grabber"/>)";

class LostAndFoundTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        seekerNotices.clear();
        m_previous = KRN::Notices::subscribe(&hearSeekerNotice);
    }
    void TearDown() override
    {
        KRN::Notices::subscribe(m_previous);
        Singleton<KRN::SavegameManager>::destroyInstance();
        EnvironmentTest::TearDown();
    }

    static KRN::Node* grabber(const char* name, bool petrifier = false)
    {
        return load(std::string(R"(<node name=")") + name + R"(" position="0 3"><Box2dBody gravityScale="0"/><Grabber/>)" +
                    (petrifier ? R"(<Petrify isPetrifier="true"/>)" : "") + "</node>");
    }
    static void grab(KRN::Node* grabber, KRN::Node* thing)
    {
        grabber->getComponent<Grabber>()->grabTarget(thing->getComponent<Grabable>(), KRN::V2f(0.0f, 0.0f), true);
    }
    static void release(KRN::Node* grabber) { grabber->getComponent<Grabber>()->releaseTarget(false); }
    static KRN::V2f bodyPosition(const KRN::Node* node) { return bodyOf(node)->position(); }

    KRN::Notices::Subscriber m_previous = nullptr;
};

} // namespace

// Each condition, alone, on a real body; a condition on what the node lacks holds.
TEST_F(LostAndFoundTest, ALostObjectIsReadyWhenEveryConditionItHasHolds)
{
    struct Case {
        const char* what;
        std::string attributes;
        std::string companions;
        std::function<void(KRN::Node*)> prepare;
        bool ready;
    };
    auto held = [this](KRN::Node* n) { grab(grabber("holder"), n); };
    auto speed = [](float v) { return [v](KRN::Node* n) { bodyOf(n)->setVelocity(KRN::V2f(v, 0.0f)); }; };
    auto asleep = [](bool sleeping) { return [sleeping](KRN::Node* n) { bodyOf(n)->body()->SetAwake(!sleeping); }; };
    auto inState = [](const char* state) {
        return [state](KRN::Node* n) { n->getComponent<KRN::Brain>()->setCurrentStateName(KRN::Symbolize(state)); };
    };
    const std::string brain = "<Brain/>";
    const Case cases[] = {
        {"defaults, held and fast", "", "<Grabable/>", [&](KRN::Node* n) { held(n); speed(50.0f)(n); }, true},
        {"must not be held, held", R"(mustNotBeGrabbed="true")", "<Grabable/>", held, false},
        {"must not be held, free", R"(mustNotBeGrabbed="true")", "<Grabable/>", nullptr, true},
        {"min speed 0 at rest", R"(minSpeed="0")", "", speed(0.0f), true},
        {"min speed 0 at 0.01", R"(minSpeed="0")", "", speed(0.01f), false},
        {"min speed -1 fast", R"(minSpeed="-1")", "", speed(50.0f), true},
        {"sleep needed, awake", R"(sleepNeeded="true")", "", asleep(false), false},
        {"sleep needed, asleep", R"(sleepNeeded="true")", "", asleep(true), true},
        {"resting needed, resting", R"(statesNeeded="resting")", brain, inState("resting"), true},
        {"resting needed, routine", R"(statesNeeded="resting")", brain, inState("routine"), false},
        {"resting needed, no brain", R"(statesNeeded="resting")", "", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Node* n = load(std::string(R"(<node name="lost">)") + lostBody + "<LostObject " + c.attributes + "/>" +
                            c.companions + "</node>");
        if (c.prepare)
            c.prepare(n);
        EXPECT_EQ(n->getComponent<LostObject>()->readyToReturn(), c.ready);
        KRN::NodeManager::destroy(n, false);
        if (KRN::Node* holder = KRN::NodeManager::getNode(KRN::Symbolize("holder")))
            KRN::NodeManager::destroy(holder, false);
    }
    // Without a body the speed and the sleep hold.
    KRN::Node* bare = load(R"(<node name="bare"><LostObject minSpeed="0" sleepNeeded="true"/></node>)");
    EXPECT_TRUE(bare->getComponent<LostObject>()->readyToReturn());
}

// Let go, the object is back at its start after the time-out, with
// "onReset"; a grab meanwhile stops the countdown and the next release
// counts from the full time.
TEST_F(LostAndFoundTest, ADroppedObjectGoesBackAfterItsTimeOutCountedFromTheLastRelease)
{
    KRN::Node* bucket = load(std::string(R"(<node name="bucket" position="2 1">)") + lostBody +
                             R"(<Grabable/><ResetPosition/></node>)");
    KRN::Node* bird = grabber("bird");
    auto* reset = bucket->getComponent<ResetPosition>();
    EnvironmentEars ears;
    ears.listen(bucket, {"onReset"});
    EXPECT_FLOAT_EQ(reset->timeLeft(), 10.0f);

    grab(bird, bucket);
    bodyOf(bucket)->setPosition(KRN::V2f(8.0f, 5.0f));
    release(bird);
    endFrame(3.0);
    EXPECT_NEAR(reset->timeLeft(), 7.0f, 1e-3f);
    endFrame(1.0);
    grab(bird, bucket);
    EXPECT_FLOAT_EQ(reset->timeLeft(), 10.0f) << "a grab stops the countdown";
    release(bird);
    endFrame(9.9);
    EXPECT_TRUE(ears.names.empty());
    EXPECT_EQ(bodyPosition(bucket), KRN::V2f(8.0f, 5.0f));
    endFrame(0.2);
    ASSERT_EQ(ears.names, std::vector<std::string>{"onReset"});
    EXPECT_EQ(ears.payloads[0], reset);
    EXPECT_NEAR(bodyPosition(bucket).x, 2.0f, 1e-4f);
    EXPECT_NEAR(bodyPosition(bucket).y, 1.0f, 1e-4f);
}

// Inactive, a release starts nothing but a grab still stops a countdown; a
// petrifier's grab and release change nothing; "reset" while held makes the
// holder let go first; a holder gone is skipped.
TEST_F(LostAndFoundTest, TheCountdownIgnoresPetrifiersAndAnInactiveComponentsReleases)
{
    KRN::Node* bucket = load(std::string(R"(<node name="bucket" position="2 1">)") + lostBody +
                             R"(<Grabable/><ResetPosition timeout="5"/></node>)");
    KRN::Node* bird = grabber("bird");
    KRN::Node* petrifier = grabber("petrifier", true);
    auto* reset = bucket->getComponent<ResetPosition>();

    grab(bird, bucket);
    release(bird);
    endFrame(1.0);
    EXPECT_NEAR(reset->timeLeft(), 4.0f, 1e-3f);
    grab(petrifier, bucket);
    endFrame(0.5);
    EXPECT_NEAR(reset->timeLeft(), 3.5f, 1e-3f) << "a petrifier's grab stops nothing";
    release(petrifier);
    EXPECT_NEAR(reset->timeLeft(), 3.5f, 1e-3f) << "nor does its release start anew";
    EXPECT_EQ(reset->holder(), nullptr);

    reset->setActive(false);
    grab(bird, bucket);
    EXPECT_FLOAT_EQ(reset->timeLeft(), 5.0f) << "an inactive one's countdown still stops on a grab";
    release(bird);
    endFrame(0.5);
    EXPECT_FLOAT_EQ(reset->timeLeft(), 5.0f) << "and its releases start nothing";
    reset->setActive(true);

    grab(bird, bucket);
    EXPECT_EQ(reset->holder(), bird);
    bucket->triggerPropertyCallback("ResetPosition", "reset");
    EXPECT_FALSE(bird->getComponent<Grabber>()->hasTarget()) << "the holder let go first";
    EXPECT_NEAR(bodyPosition(bucket).x, 2.0f, 1e-4f);

    grab(bird, bucket);
    KRN::NodeManager::destroy(bird, false);
    EnvironmentEars ears;
    ears.listen(bucket, {"onReset"});
    reset->reset();
    EXPECT_EQ(ears.names, std::vector<std::string>{"onReset"});
}

namespace {

class SeekerTest : public LostAndFoundTest {
protected:
    // A seeker area about the origin, with node filters named "lostFilter".
    KRN::Node* seeker(const std::string& attributes = R"(excludeFromNodefilter="lostFilter")",
                      const std::string& filter = R"(<NodeFilter name="lostFilter" exclude="false"/>)")
    {
        return load(R"(<node name="warren"><Box2dBody bodyType="static"/><Path points="-2 -2, 2 -2, 2 2, -2 2"/>
            <Box2dFixture name="area" sensor="true" collisionCategory="environment" collisionMask="dynamic"/>
            <Trigger name="home" fixture="area"/>)" +
                    filter + "<Seeker trigger=\"home\" " + attributes + "/></node>");
    }
    KRN::Node* lost(const char* name, const std::string& lostAttributes = "", bool unique = true)
    {
        return load(std::string(R"(<node name=")") + name + R"(" position="0 0">)" + lostBody + "<LostObject " +
                    lostAttributes + "/>" + (unique ? "<UniqueObject/>" : "") +
                    R"(<NodeFilter name="lostFilter" exclude="true"/></node>)");
    }
};

} // namespace

// An object not ready stays without effect; the first stay report once it
// is ready takes it back, once: listed, both filters told, "reunited" on the
// seeker then on the object.
TEST_F(SeekerTest, AReadyObjectInTheAreaIsTakenBackOnceListedAndItsFiltersTold)
{
    KRN::Node* home = seeker();
    KRN::Node* rabbit = lost("rabbit", R"(minSpeed="0.5")");
    auto* found = home->getComponent<Seeker>();
    bodyOf(rabbit)->setVelocity(KRN::V2f(3.0f, 0.0f));
    bodyOf(rabbit)->body()->SetLinearDamping(0.0f);
    EnvironmentEars ears;
    ears.listen(home, {"reunited"});
    ears.listen(rabbit, {"reunited"});
    ears.listenGlobal("filterRulesChanged");
    for (int i = 0; i < 30; ++i) {
        bodyOf(rabbit)->setPosition(KRN::V2f(0.0f, 0.0f));
        tick();
    }
    EXPECT_TRUE(ears.names.empty()) << "too fast to be ready";
    bodyOf(rabbit)->setVelocity(KRN::V2f(0.0f, 0.0f));
    ticks(30);
    ASSERT_EQ(ears.names, (std::vector<std::string>{"filterRulesChanged", "filterRulesChanged", "reunited", "reunited"}));
    EXPECT_EQ(ears.payloads[2], found);
    EXPECT_EQ(ears.payloads[3], found);
    EXPECT_TRUE(found->isFound(rabbit));
    ASSERT_EQ(found->foundObjects().size(), 1u);
    EXPECT_EQ(found->foundObjects()[0], rabbit->getComponent<KRN::UniqueObject>()->info().getSymbol());
    const auto* own = home->getComponent<KRN::NodeFilter>();
    const auto* theirs = rabbit->getComponent<KRN::NodeFilter>();
    EXPECT_EQ(own->excludeNodes(), std::vector<KRN::Symbol>{rabbit->fullName()}) << "\"exclude\" false";
    EXPECT_EQ(theirs->nodes(), std::vector<KRN::Symbol>{home->fullName()}) << "\"exclude\" true";
}

// Without a filter name nothing is told; without a unique object the
// found node is reunited but not listed.
TEST_F(SeekerTest, WithoutAFilterNameOrAUniqueObjectOnlyTheReunionHappens)
{
    KRN::Node* home = seeker("");
    KRN::Node* rabbit = lost("rabbit", "", false);
    EnvironmentEars ears;
    ears.listen(rabbit, {"reunited"});
    ears.listenGlobal("filterRulesChanged");
    ticks(5);
    EXPECT_EQ(ears.names, std::vector<std::string>{"reunited"});
    EXPECT_TRUE(home->getComponent<Seeker>()->foundObjects().empty());
    EXPECT_TRUE(home->getComponent<KRN::NodeFilter>()->excludeNodes().empty());
}

// With a save user the objects listed are known as found when the seeker
// loads; in edit mode they are taken again and listed twice; an entry with
// a part longer than 511 characters is refused with a log line.
TEST_F(SeekerTest, TheListIsKnownAgainAfterAReloadWithASaveUserButNotInEditMode)
{
    KRN::Node* rabbit = lost("rabbit");
    const std::string identity = rabbit->getComponent<KRN::UniqueObject>()->info().getSymbol().c_str();
    const std::string longLevel(600, 'l');
    const std::string list = R"(foundObjects=")" + identity + "," + longLevel + "*x*y\"";
    struct Case {
        const char* user;
        bool takenAgain;
    };
    for (const Case& c : {Case{"tester", false}, Case{"", true}}) {
        SCOPED_TRACE(c.user);
        the<KRN::SavegameManager>()->setUser(KRN::FixedSymbolize(c.user));
        KRN::Node* home = seeker(list);
        auto* found = home->getComponent<Seeker>();
        EnvironmentEars ears;
        ears.listen(home, {"reunited"});
        ticks(5);
        EXPECT_EQ(ears.names.size(), c.takenAgain ? 1u : 0u);
        EXPECT_EQ(found->foundObjects().size(), c.takenAgain ? 3u : 2u);
        KRN::NodeManager::destroy(home, false);
    }
    std::ifstream log(logger.path());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("longer than 511 characters; refused"), std::string::npos);
}

// A found node destroyed is no longer found: a new ready node in its slot
// is taken back. A seeker without its trigger gives one notice.
TEST_F(SeekerTest, AGoneNodeIsNoLongerFoundAndAMissingTriggerGivesANotice)
{
    KRN::Node* home = seeker();
    KRN::Node* first = lost("rabbit");
    ticks(3);
    auto* found = home->getComponent<Seeker>();
    ASSERT_TRUE(found->isFound(first));
    KRN::NodeManager::destroy(first, false);
    KRN::Node* second = lost("rabbit");
    ASSERT_EQ(second, first) << "the new node takes the freed slot";
    EXPECT_FALSE(found->isFound(second));
    EnvironmentEars ears;
    ears.listen(second, {"reunited"});
    ticks(3);
    EXPECT_EQ(ears.names, std::vector<std::string>{"reunited"});

    KRN::Node* blind = load(R"(<node name="blind"><Seeker trigger="nothing"/></node>)");
    EXPECT_EQ(seekerNotices.size(), 1u);
    blind->getComponent<Seeker>()->setTrigger(KRN::Symbolize("stillNothing"));
    EXPECT_EQ(seekerNotices.size(), 1u);
}

} // namespace KorrinGames::Test
