// The charge accumulators, the counter and the time scaler, under the
// application's main loop.
#include "components/logic/TimersFixture.h"

#include "components/logic/LogicFixture.h"

#include "components/logic/Capacitor.h"
#include "components/logic/CapacitorBipole.h"
#include "components/logic/Counter.h"
#include "components/logic/TimeScaler.h"
#include "core/PropertyManager.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Notes each emission of an event with the capacitor's charge at that moment.
struct ChargeProbe {
    const Capacitor* capacitor = nullptr;
    std::vector<float> charges;
    void on(void*) { charges.push_back(capacitor->currentCharge()); }
};

// Names the events of a bipole in the order they came.
struct PoleLog {
    std::string text;
    void up(void*) { text += "up "; }
    void down(void*) { text += "down "; }
};

class ChargeTest : public TimersLoopTest {
protected:
    // Loads a one-node level and leaves node and probe ready for hit(). The attributes go into the
    // XML as they are, and chargedEvent has to stay "charged" or the probe hears nothing.
    Capacitor* capacitor(const std::string& attributes)
    {
        node = level("<node name=\"c\"><Capacitor " + attributes + "/></node>");
        Capacitor* c = get<Capacitor>(node);
        probe.capacitor = c;
        Event* charged = Singleton<EventManager>::instance()->getEvent(node, "charged");
        // Connected once probe.capacitor is set, since on() reads through that pointer without a
        // check.
        charged->connectMethod<ChargeProbe, &ChargeProbe::on>(&probe);
        return c;
    }
    // Runs no frame between the emissions, so no tick can leak charge away and the sums stay
    // exact.
    void hit(int times, const char* event = "charge")
    {
        for (int i = 0; i < times; ++i)
            emit(event, node);
    }

    Node* node = nullptr;
    ChargeProbe probe;
};

TEST_F(ChargeTest, RegistersTheirPropertiesInOrder)
{
    auto names = [](const char* cls) { return classPropertyNames(cls); };
    const std::vector<std::string> capacitor = {"chargeEvent", "resetEvent", "chargedEvent",  "resetOnFull",  "charge",
                                                "capacity",    "chargeUnit", "minCharge",     "unchargeSpeed"};
    std::vector<std::string> live = capacitor;
    // doCharge is called on the live component and is not a saved value, so the Def lacks it.
    live.push_back("doCharge");
    EXPECT_EQ(names("Capacitor"), live);
    EXPECT_EQ(names("Capacitor::Def"), capacitor);
    const std::vector<std::string> bipole = {"limits",         "initialCharge",  "chargeUnit",
                                             "unchargeUnit",   "unchargeSpeed",  "chargedEvent",
                                             "unchargedEvent", "chargeEventFactors", "unchargeOnDeactivate"};
    live = bipole;
    live.insert(live.end(), {"actualCharge", "chargeAmount", "charge", "uncharge"});
    EXPECT_EQ(names("CapacitorBipole"), live);
    EXPECT_EQ(names("CapacitorBipole::Def"), bipole);
    EXPECT_EQ(Singleton<PropertyManager>::instance()->get("CapacitorBipole.actualCharge")->description(),
              "readonly=true");
    EXPECT_EQ(names("Counter"), (std::vector<std::string>{"value", "count", "reset"}));
    EXPECT_EQ(names("Counter::Def"), (std::vector<std::string>{"value"}));
    EXPECT_EQ(Counter::_info.parentName, FixedSymbolize("OnEvent"));
    EXPECT_EQ(names("TimeScaler::Def"), (std::vector<std::string>{"factor"}));
}

TEST_F(ChargeTest, TenChargesInOneTickFillItOnTheTenthAndItEmptiesAfterTheEvent)
{
    Capacitor* c = capacitor("");
    hit(9);
    EXPECT_TRUE(probe.charges.empty());
    EXPECT_EQ(c->currentCharge(), 9.0f);
    hit(1);
    // The probe read 10 during the emission, while the charge is 0 once the call is back. A reset
    // made before the event would put 0 in the list.
    EXPECT_EQ(probe.charges, std::vector<float>{10.0f});
    EXPECT_EQ(c->currentCharge(), 0.0f);
}

TEST_F(ChargeTest, LeftAloneItLosesOnePerSecondOfTicksDownToTheRestButNotWhilePaused)
{
    Capacitor* c = capacitor("");
    hit(5);
    const uint32_t ticks = korrin->tickCount();
    run(1);
    const float perTick = float(Korrin::TICK_DURATION);
    // The leak is worked out from the ticks that really ran. The next line checks separately that
    // they came to about one second, within two ticks.
    EXPECT_NEAR(c->currentCharge(), 5.0f - perTick * float(korrin->tickCount() - ticks), 1e-4f);
    EXPECT_NEAR(c->currentCharge(), 4.0f, 2 * perTick);
    run(4.5);
    // Another 4.5 seconds would take a charge of about 4 to -0.5, so an exact 0 shows the leak
    // stopping at the rest value.
    EXPECT_EQ(c->currentCharge(), 0.0f);
    hit(3);
    korrin->setPaused(true);
    frames(16, Frame);
    EXPECT_EQ(c->currentCharge(), 3.0f);
}

TEST_F(ChargeTest, InactiveItIgnoresChargesAndDoesNotLeakButObeysReset)
{
    Capacitor* c = capacitor("");
    hit(4);
    c->setActive(false);
    // From 4, six charges would reach the capacity of 10, so these twenty would send the event if
    // the inactive component counted them.
    hit(20);
    call(c, "doCharge");
    run(1);
    EXPECT_EQ(c->currentCharge(), 4.0f);
    EXPECT_TRUE(probe.charges.empty());
    hit(1, "reset");
    EXPECT_EQ(c->currentCharge(), 0.0f);
}

TEST_F(ChargeTest, WithoutResetOnFullEveryFurtherChargeSendsAgain)
{
    Capacitor* c = capacitor(R"(resetOnFull="false")");
    hit(12);
    // The first nine charges are silent; the tenth, eleventh and twelfth each send. All three read
    // 10, so the charge is already held at the capacity when the event goes out.
    EXPECT_EQ(probe.charges, (std::vector<float>{10, 10, 10}));
    EXPECT_EQ(c->currentCharge(), 10.0f);
    run(1); // the leak sends nothing
    EXPECT_EQ(probe.charges.size(), 3u);
}

TEST_F(ChargeTest, ANegativeUnitFillsDownwardsAndRenamedEventsAreFollowed)
{
    // The capacity lies below the rest value here, so -3 is full and 0 is empty. The negative
    // unchargeSpeed makes the leak rise: from -2 it would reach 0.5 in 2.5 seconds and is held at
    // 0.
    Capacitor* c = capacitor(R"(chargeUnit="-1" capacity="-3" minCharge="0" unchargeSpeed="-1")");
    hit(2);
    EXPECT_EQ(c->currentCharge(), -2.0f);
    run(2.5); // leaks up to the rest value
    EXPECT_EQ(c->currentCharge(), 0.0f);
    // Writing the property on a running component has to move its subscription too, not just the
    // stored name.
    write(c, "chargeEvent", Symbolize("hit"));
    hit(3); // the old name counts no more
    EXPECT_EQ(c->currentCharge(), 0.0f);
    hit(3, "hit");
    EXPECT_EQ(probe.charges, std::vector<float>{-3.0f});
}

// ---- CapacitorBipole

class BipoleTest : public ChargeTest {
protected:
    // upTo lets a test stop loading before the level start. The logs are not cleared here, so a
    // test that compares events over several bipoles clears them itself.
    CapacitorBipole* bipole(const std::string& attributes, InitStage::Enum upTo = InitStage::LevelStarted)
    {
        node = level(R"(<node name="b"><CapacitorBipole chargedEvent="up" unchargedEvent="down" )" + attributes +
                         "/></node>",
                     upTo);
        EventManager* events = Singleton<EventManager>::instance();
        events->getEvent(node, "up")->connectMethod<PoleLog, &PoleLog::up>(&ups);
        events->getEvent(node, "down")->connectMethod<PoleLog, &PoleLog::down>(&downs);
        return get<CapacitorBipole>(node);
    }
    // Both logs in one line, for the table.
    std::string events() const { return ups.text + "| " + downs.text; }

    PoleLog ups, downs;
};

TEST_F(BipoleTest, SendsEachEventOnceUntilTheOtherCameWithTheLevelTakenBeforeClamping)
{
    struct Case {
        const char* attributes;
        std::vector<float> changes;
        std::vector<std::string> after; // the events so far, after each change
        float charge;
    };
    // In the first row the charge goes 5, 10, 10, -9, -10. The eleventh unit is lost to the clamp;
    // if it were kept, the last change would end at -9 and no down would come. In the second row
    // the factors put the thresholds at 25 and 75, the charge goes 75, 50, 25, 60, 75, and the
    // second up is sent because a down came between.
    const Case cases[] = {
        // Defaults: ten charges of 1 fill it, more stay clamped; down only at -10.
        {"", {5, 5, 1, -19, -1}, {"| ", "up | ", "up | ", "up | ", "up | down "}, -10},
        {R"(limits="0 100" chargeEventFactors="0.25 0.75" initialCharge="50")",
         {25, -25, -25, 35, 15},
         {"up | ", "up | ", "up | down ", "up | down ", "up up | down "},
         75},
        // From the start a change down to the lower factor sends down; one between sends nothing.
        {R"(limits="0 100" chargeEventFactors="0.25 0.75" initialCharge="50")", {-30}, {"| down "}, 20},
        {R"(limits="0 100" chargeEventFactors="0.25 0.75" initialCharge="50")", {10, 0}, {"| ", "| "}, 60},
        // Equal limits: the level is 1, so the first change sends up.
        {R"(limits="5 5" initialCharge="5")", {-1, -1}, {"up | ", "up | "}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ups.text.clear();
        downs.text.clear();
        CapacitorBipole* b = bipole(c.attributes);
        for (size_t i = 0; i < c.changes.size(); ++i) {
            write(b, "chargeAmount", c.changes[i]);
            EXPECT_EQ(events(), c.after[i]) << "after change " << i;
        }
        EXPECT_EQ(b->actualCharge(), c.charge);
        NodeManager::destroy(node, false);
    }
}

TEST_F(BipoleTest, CallbacksMoveByTheirUnitsAndTheLeakRunsPerTick)
{
    CapacitorBipole* b = bipole(R"(chargeUnit="3" unchargeUnit="2" unchargeSpeed="2")");
    call(b, "charge");
    call(b, "uncharge");
    EXPECT_EQ(b->actualCharge(), 1.0f);
    run(2);
    // Two seconds at speed 2 take 1 to -3. One tick is worth two tick durations here, so the
    // tolerance of three allows one tick too many or too few.
    EXPECT_NEAR(b->actualCharge(), -3.0f, 3 * Korrin::TICK_DURATION);
    b->setActive(false);
    call(b, "charge");
    run(1);
    // An active bipole would have gone up to 0 with the call and leaked to about -2 in the second.
    EXPECT_NEAR(b->actualCharge(), -3.0f, 3 * Korrin::TICK_DURATION);
}

TEST_F(BipoleTest, UnchargeOnDeactivateDrainsSilentlyAfterLevelStartOnly)
{
    CapacitorBipole* started = bipole(R"(unchargeOnDeactivate="true" initialCharge="5")");
    started->setActive(false);
    EXPECT_EQ(started->actualCharge(), 0.0f);
    EXPECT_EQ(events(), "| ");
    NodeManager::destroy(node, false);

    // Loading stops before the level start, so the same attribute leaves the 5 in place, while the
    // deactivation itself still takes effect.
    CapacitorBipole* loading = bipole(R"(unchargeOnDeactivate="true" initialCharge="5")", InitStage::SceneLoaded);
    loading->setActive(false);
    EXPECT_EQ(loading->actualCharge(), 5.0f);
    EXPECT_FALSE(loading->active());
}

// ---- Counter

TEST_F(ChargeTest, CounterCountsEmissionsAndCallsFromZeroAtEveryLevelStart)
{
    Node* n = level(R"(<node name="n"><Counter event="hit" value="7"/></node>)");
    Counter* counter = get<Counter>(n);
    // The 7 from the XML is gone, because the level start sets the count to zero.
    EXPECT_EQ(counter->value(), 0u);
    for (int i = 0; i < 3; ++i)
        emit("hit", n);
    EXPECT_EQ(counter->value(), 3u);
    call(counter, "reset");
    emit("hit", n);
    EXPECT_EQ(counter->value(), 1u);
    call(counter, "count");
    call(counter, "trigger");
    EXPECT_EQ(counter->value(), 3u);
    write(counter, "value", std::numeric_limits<u32>::max());
    emit("hit", n);
    EXPECT_EQ(counter->value(), 0u); // wraps
}

// ---- TimeScaler

class TimeScalerTest : public TimersLoopTest {
protected:
    // Game time of one frame, as a multiple of the frame's wall-clock time.
    double frameScale()
    {
        // Each call also advances the game by one frame, so the calls are steps whose order and
        // number matter.
        const double before = gameTime();
        frame(Frame);
        return (gameTime() - before) / Frame;
    }
    // A node with one time scaler per factor.
    Node* scalers(const std::vector<float>& factors)
    {
        std::ostringstream xml;
        xml << "<node name=\"s" << ++made << "\">";
        for (size_t i = 0; i < factors.size(); ++i)
            xml << "<TimeScaler name=\"f" << i << "\"/>";
        xml << "</node>";
        Node* n = level(xml.str());
        // The factor is written as a float after loading, so minus infinity needs no text form.
        // The index relies on the node keeping its components in XML order.
        for (size_t i = 0; i < factors.size(); ++i)
            write(n->components()[i], "factor", factors[i]);
        return n;
    }

    int made = 0;
};

TEST_F(TimeScalerTest, TheSmallestRequestScalesTheFrameAfterItsUpdate)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> factors;
        float otherRequest; // made between the frames; 0: none
        bool paused;
        double scale;
    };
    // The smallest request wins, and a factor of 1 counts as a request: next to a 2 it holds the
    // scale at 1. Negative factors give 0 instead of running time backwards.
    const Case cases[] = {
        {{0.5f, 0.25f}, 0, false, 0.25},
        {{2.0f}, 0, false, 2.0},
        {{2.0f}, 0.5f, false, 0.5},
        {{1.0f, 2.0f}, 0, false, 1.0},
        {{0.5f}, 0, true, 0.0},
        {{-1.0f}, 0, false, 0.0},
        {{-inf}, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factors[0] << " of " << c.factors.size() << " request " << c.otherRequest
                                        << " paused " << c.paused);
        Node* n = scalers(c.factors);
        korrin->setPaused(c.paused);
        const uint32_t ticks = korrin->tickCount();
        EXPECT_DOUBLE_EQ(frameScale(), c.paused ? 0.0 : 1.0); // the first update asks for the next frame
        for (int i = 0; i < 3; ++i) {
            if (c.otherRequest > 0)
                korrin->setTimeScaleFactor(c.otherRequest);
            EXPECT_DOUBLE_EQ(frameScale(), c.scale);
        }
        if (c.scale == 0.0) {
            // The count was read before the first frame, which runs at scale 1 unless paused, so
            // the limit leaves room for that frame's ticks.
            EXPECT_LE(korrin->tickCount(), ticks + 6); // only the plain first frame's ticks
        }
        korrin->setPaused(false);
        NodeManager::destroy(n, false);
        // Without this frame, the request left by the last update would scale the next case's
        // first frame, which is expected to run at 1.
        frameScale(); // the last request lapses
    }
}

TEST_F(TimeScalerTest, DeactivatingOneOfTwoActsFromTheFrameAfterNext)
{
    Node* n = scalers({0.5f, 0.25f});
    frameScale();
    EXPECT_DOUBLE_EQ(frameScale(), 0.25);
    n->components()[1]->setActive(false);
    // The request for 0.25 was made during the previous frame's update, so it still scales this
    // one. During this frame only the 0.5 scaler asks, which the next frame shows.
    EXPECT_DOUBLE_EQ(frameScale(), 0.25);
    EXPECT_DOUBLE_EQ(frameScale(), 0.5);
    n->components()[0]->setActive(false);
    EXPECT_DOUBLE_EQ(frameScale(), 0.5);
    EXPECT_DOUBLE_EQ(frameScale(), 1.0);
}

} // namespace
