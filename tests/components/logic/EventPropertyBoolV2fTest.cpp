// The two typed setters that do more than write their value: the flag with
// its negate event and the vector with its random variation.
#include "components/logic/LogicFixture.h"

#include "components/logic/EventPropertyBool.h"
#include "components/logic/EventPropertyV2f.h"
#include "componentsystem/ComponentManager.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

using EventPropertyBoolTest = LogicTest;

// triggerNegate is a callback with nothing to store, so it is found among the component's
// properties but not among the def properties. negateEvent is content and must be in both.
TEST_F(EventPropertyBoolTest, RegistersTheNegateEventAndAnUnsavedTriggerNegate)
{
    const FixedSymbol name = FixedSymbolize("EventPropertyBool");
    PropertyBase* negate = ComponentManager::getComponentProperty(name, "negateEvent");
    PropertyBase* trigger = ComponentManager::getComponentProperty(name, "triggerNegate");
    ASSERT_TRUE(negate && trigger);
    EXPECT_EQ(negate->typeId(), PropertyType::Symbol);
    EXPECT_EQ(trigger->typeId(), PropertyType::Callback);
    EXPECT_FALSE(trigger->saved());
    EXPECT_NE(ComponentManager::getComponentDefProperty(name, "negateEvent"), nullptr);
    EXPECT_EQ(ComponentManager::getComponentDefProperty(name, "triggerNegate"), nullptr);
}

TEST_F(EventPropertyBoolTest, TheNegateEventWritesTheNegatedValueNeverAToggle)
{
    Node* n = load(R"(<node name="n"><Sink/><EventPropertyBool event="on" negateEvent="off" value="true" path=":Sink/b"/></node>)");
    start();
    Sink* sink = get<Sink>(n);
    fire(n, "on");
    EXPECT_TRUE(sink->b);
    fire(n, "off");
    EXPECT_FALSE(sink->b);
    // The second "off" in a row tells a negated write from a toggle: a toggle would turn the flag
    // back to true here.
    fire(n, "off");
    EXPECT_FALSE(sink->b);
    fire(n, "on");
    EXPECT_TRUE(sink->b);
}

TEST_F(EventPropertyBoolTest, ANegatedFalseWritesTrue)
{
    // No value is given, so this also fixes the default as false: its negation, true, is what
    // reaches the sink.
    Node* n = load(R"(<node name="n"><Sink/><EventPropertyBool negateEvent="off" path=":Sink/b"/></node>)");
    start();
    fire(n, "off");
    EXPECT_TRUE(get<Sink>(n)->b);
}

TEST_F(EventPropertyBoolTest, TheNegateSideWorksWhileInactiveAndDeactivateable)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyBool event="on" negateEvent="off" value="false" path=":Sink/b" deactivateable="true" active="false"/>
    </node>)");
    start();
    Sink* sink = get<Sink>(n);
    EventPropertyBool* flag = get<EventPropertyBool>(n);
    // With value="false" the main event would write false and the negate side true. Starting from
    // true, a main event that got through would show at once.
    sink->b = true;
    fire(n, "on");
    EXPECT_TRUE(sink->b) << "the main event waits for activation";
    flag->getProperty("triggerNegate")->call(flag);
    EXPECT_TRUE(sink->b);
    // The flag is cleared so that the "off" event has something to change. Its subscription does
    // not depend on the active state, unlike that of the main event.
    sink->b = false;
    fire(n, "off");
    EXPECT_TRUE(sink->b);
}

TEST_F(EventPropertyBoolTest, TheNegateEventIsSubscribedAtSceneLoadedAndMovesWhenWritten)
{
    Node* n = load(R"(<node name="n"><Sink/><EventPropertyBool negateEvent="off" path=":Sink/b"/></node>)");
    Sink* sink = get<Sink>(n);
    fire(n, "off");
    EXPECT_FALSE(sink->b) << "nothing before SceneLoaded";
    start();
    EventPropertyBool* flag = get<EventPropertyBool>(n);
    // Writing the name moves the subscription: the old event must fall silent and the new one be
    // heard without another start().
    setText(flag, "negateEvent", "parent.down");
    fire(n, "off");
    EXPECT_FALSE(sink->b);
    fire(n, "down"); // no parent: the node's own event
    EXPECT_TRUE(sink->b);
    // An empty symbol ends the subscription, so the last event heard no longer writes anything.
    flag->setNegateEvent(Symbol());
    sink->b = false;
    fire(n, "down");
    EXPECT_FALSE(sink->b);
}

using EventPropertyV2fTest = LogicTest;

// The next numbers of the shared sequence after seeding.
std::vector<int> sequence(unsigned seed, int n)
{
    // Seeding and drawing change the one generator the whole process shares. Callers therefore
    // seed again before they fire, or the setter would continue after these numbers.
    std::srand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::rand());
    return out;
}

// The factor turns radians into degrees, and the result lies between -180 and 180.
float angleDegrees(V2f v) { return std::atan2(v.y, v.x) * 57.29578f; }

TEST_F(EventPropertyV2fTest, WithoutVarianceTheValueGoesInExactlyAndNothingIsDrawn)
{
    // A variance this small counts as none. The value must then arrive bit for bit, with no detour
    // through sine and cosine, and the next draw must still be the first of the sequence.
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyV2f event="go" value="0.3 -7.1" angleVariance="0.0000001" path=":Sink/v2"/></node>)");
    start();
    const std::vector<int> expected = sequence(7, 1);
    std::srand(7);
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->v2, V2f(0.3f, -7.1f));
    EXPECT_EQ(std::rand(), expected[0]);
}

TEST_F(EventPropertyV2fTest, EachFiringWithVarianceDrawsTwoNumbersAngleFirstEvenUnresolved)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyV2f name="set" event="go" value="3 0" angleVariance="60" lengthVariance="0.5" path=":Sink/v2"/>
        <EventPropertyV2f name="lost" event="miss" value="3 0" lengthVariance="0.5" path=":Sink/none"/>
    </node>)");
    start();
    const std::vector<int> r = sequence(11, 5);
    std::srand(11);
    fire(n, "go");
    // The angle from the first number, the factor from the second.
    const double u1 = r[0] / 2147483647.0, u2 = r[1] / 2147483647.0;
    // The number between 0 and 1 is spread over -60 to 60 degrees, so 0.75 gives 120 * 0.75 - 60 =
    // 30, and the last factor turns that into radians. The length factor likewise runs from 0.5 to
    // 1.5. Swapping the two draws would break both checks below.
    const float angle = float(120.0 * u1 - 60.0) * 0.017453292f;
    const float factor = float(0.5 + 1.0 * u2);
    const V2f written = get<Sink>(n)->v2;
    EXPECT_NEAR(written.x, 3.0f * factor * std::cos(angle), 1e-5f);
    EXPECT_NEAR(written.y, 3.0f * factor * std::sin(angle), 1e-5f);
    EXPECT_EQ(std::rand(), r[2]);

    std::srand(11);
    fire(n, "miss");
    // Drawing the same count with or without a target keeps later random results independent of
    // whether a path resolved.
    EXPECT_EQ(std::rand(), r[2]) << "an unresolved path still draws both";
}

TEST_F(EventPropertyV2fTest, AngleVarianceTurnsWithinItsRangeKeepingTheLength)
{
    // The value points along the x axis, at angle 0, so the measured angle is the turn itself. The
    // limits start at the wrong ends so that the first firing replaces both.
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyV2f event="go" value="2 0" angleVariance="90" path=":Sink/v2"/></node>)");
    start();
    std::srand(3);
    float lowest = 90.0f, highest = -90.0f;
    for (int i = 0; i < 300; ++i) {
        fire(n, "go");
        const V2f v = get<Sink>(n)->v2;
        EXPECT_NEAR(std::hypot(v.x, v.y), 2.0f, 1e-5f);
        const float a = angleDegrees(v);
        EXPECT_GE(a, -90.0001f);
        EXPECT_LE(a, 90.0001f);
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
    }
    // The whole range is used, both ways.
    EXPECT_LT(lowest, -80.0f);
    EXPECT_GT(highest, 80.0f);
}

TEST_F(EventPropertyV2fTest, LengthVarianceScalesBetweenZeroAndOnePlusItNeverNegative)
{
    // The factor reaches 1 + 1.5 = 2.5, so the length 4 grows to at most 10. The lower end would
    // be 1 - 1.5 = -0.5, which would flip the vector; y staying at or below 0 shows that it stops
    // at zero.
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyV2f event="go" value="0 -4" lengthVariance="1.5" path=":Sink/v2"/></node>)");
    start();
    std::srand(5);
    float shortest = 100.0f, longest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        fire(n, "go");
        const V2f v = get<Sink>(n)->v2;
        EXPECT_NEAR(v.x, 0.0f, 1e-5f);
        EXPECT_LE(v.y, 0.0f) << "the direction stays";
        const float length = std::hypot(v.x, v.y);
        EXPECT_LE(length, 10.0f + 1e-4f);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
    }
    EXPECT_LT(shortest, 1.0f);
    EXPECT_GT(longest, 9.0f);
}

TEST_F(EventPropertyV2fTest, AZeroVectorWithVarianceGoesInUnchangedNeverNaN)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <EventPropertyV2f event="go" value="0 0" angleVariance="45" lengthVariance="0.5" path=":Sink/v2"/></node>)");
    start();
    const std::vector<int> r = sequence(9, 3);
    // The sink starts at (5, 5) to prove that the zero vector is written. A NaN from dividing by
    // the zero length would fail the comparison, since NaN equals nothing.
    get<Sink>(n)->v2 = V2f(5.0f, 5.0f);
    std::srand(9);
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->v2, V2f(0.0f, 0.0f));
    EXPECT_EQ(std::rand(), r[2]) << "still two draws";
}

} // namespace
