// Named per-player mappings: when they hold, what they send and set, and the
// rule that Control and Alt keep keys from triggering them.
#include "input/MappingManager.h"

#include "Korrin/Korrin.h"
#include "common/InputTestSupport.h"
#include "input/EventSource.h"
#include "input/InputManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace KRN;
using Lines = std::vector<std::string>;

namespace {

// These addresses are never dereferenced: handleOf turns them into plain numbers, so 0x1000
// appears as 4096 in the recorded lines and 0x2000 as 8192.
Node* const Player = reinterpret_cast<Node*>(std::uintptr_t(0x1000));
Node* const Other = reinterpret_cast<Node*>(std::uintptr_t(0x2000));

// Stands for the scene graph: records what the mappings deliver.
class FakeTargets : public MappingTargets {
public:
    PoolHandle handleOf(Node* node) override { return PoolHandle(u64(std::uintptr_t(node))); }
    void sendEvent(PoolHandle node, Symbol event, void* payload) override
    {
        // The payload must be the Mapping that changed, since the cast is unchecked. Its name
        // already carries the player number, as in "flap0".
        const Mapping* mapping = static_cast<const Mapping*>(payload);
        lines.push_back("event " + std::to_string(node.value()) + " " + event.c_str() + " from " +
                        mapping->name.c_str());
        // Runs after the line is recorded, because the callback may remove the very mapping that
        // the payload points to.
        if (onEvent)
            onEvent();
    }
    void setBool(const NodePropertyTriple& target, bool value) override
    {
        lines.push_back("set " + std::to_string(target.node.value()) + " " + target.componentClass.c_str() + "(" +
                        target.componentName.c_str() + ")/" + target.property.c_str() + " " +
                        (value ? "true" : "false"));
    }
    // "Class/property" only.
    bool resolvePropertyPath(Node* from, const char* path, NodePropertyTriple& target) override
    {
        // A null path becomes an empty string, which has no slash and is refused like any other
        // malformed path. A slash at position 0 would leave the class name empty, so it is refused
        // too.
        const std::string text = path ? path : "";
        const size_t slash = text.find('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        // componentName is left as the caller passed it. A path such as "BirdPilot/flapping"
        // therefore prints as "BirdPilot()/flapping" when the caller's triple starts out empty.
        target.node = handleOf(from);
        target.componentClass = FixedSymbolize(text.substr(0, slash).c_str());
        target.property = FixedSymbolize(text.substr(slash + 1).c_str());
        return true;
    }

    // Hands over the lines recorded since the last call and leaves the list empty, so each
    // expectation covers only the frames run in between.
    Lines take()
    {
        Lines taken;
        taken.swap(lines);
        return taken;
    }

    Lines lines;
    std::function<void()> onEvent;
};

class MappingManagerTest : public KRN::Test::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        mappings().setTargets(&targets);
    }

    void TearDown() override
    {
        // The manager holds a pointer to this fixture's member, so it must be cleared before the
        // fixture is destroyed.
        mappings().setTargets(nullptr);
        InputTest::TearDown();
    }

    static MappingManager& mappings() { return *Singleton<MappingManager>::instance(); }
    static InputManager& input() { return *Singleton<InputManager>::instance(); }
    static void key(sf::Keyboard::Key code, bool pressed)
    {
        input().eventSource()->handleEvent(KRN::Test::keyEvent(code, pressed), 600);
    }

    // Pad values arrive in one frame's event pump and are dispatched by the
    // next frame's update, whose mappings see them.
    void padFrames()
    {
        frame();
        frame();
    }

    void keyMapping(const char* name, Key::Code code, int player = 0)
    {
        // Every input but the key is set to its none value, so nothing else can hold the mapping.
        mappings().addMapping(name, player, Joy::None, Joy::AxisNone, code, Mouse::None);
    }

    FakeTargets targets;
};

const std::string PlayerHandle = std::to_string(0x1000);

} // namespace

TEST_F(MappingManagerTest, KeyMappingSendsPressedOnceReleasedOnceAndDrivesItsProperty)
{
    keyMapping("flap", Key::A);
    mappings().mapEvent("flap", 0, Player);
    mappings().mapProperty("flap", 0, Player, "BirdPilot", "wings", "flapping");
    const std::string set = "set " + PlayerHandle + " BirdPilot(wings)/flapping ";
    const std::string event = "event " + PlayerHandle + " ";

    frame();
    // The property is written on every update, even before any input, while events are sent only
    // when the held state changes.
    EXPECT_EQ(targets.take(), Lines{set + "false"});
    key(sf::Keyboard::A, true);
    frame();
    // Within one update the event comes before the property write, and the comparison depends on
    // that order.
    EXPECT_EQ(targets.take(), (Lines{event + "flapPressed from flap0", set + "true"}));
    key(sf::Keyboard::A, true); // auto-repeat
    frame();
    frame();
    // The repeated press finds the key already down, so the two frames bring two property writes
    // and no second flapPressed.
    EXPECT_EQ(targets.take(), (Lines{set + "true", set + "true"}));
    key(sf::Keyboard::A, false);
    frame();
    frame();
    // The first frame after the release sends flapReleased and writes false; the second has no
    // change to report and only writes false again.
    EXPECT_EQ(targets.take(), (Lines{event + "flapReleased from flap0", set + "false", set + "false"}));
}

// A key the window's events bring holds its mapping in the same input
// update, as the keys read directly are down from then on: a flap pressed
// with an arrow reaches the bird's pilot in the same frame as the arrow.
TEST_F(MappingManagerTest, AKeyFromTheWindowsEventsHoldsItsMappingInTheSameUpdate)
{
    keyMapping("flap", Key::A);
    mappings().mapProperty("flap", 0, Player, "BirdPilot", "wings", "flapping");
    std::vector<sf::Event> queue;
    // Returning false ends the pump for the frame. The queue is captured by reference, so the
    // callback has to be taken out again before this test's local goes away.
    input().eventSource()->setEventQueue([&queue](sf::Event& event) {
        if (queue.empty())
            return false;
        event = queue.front();
        queue.erase(queue.begin());
        return true;
    });
    const std::string set = "set " + PlayerHandle + " BirdPilot(wings)/flapping ";
    frame();
    // Drops the false written by the first, idle frame, so that each pass of the loop sees exactly
    // one line.
    targets.take();
    for (const bool down : {true, false}) {
        queue = {KRN::Test::keyEvent(sf::Keyboard::A, down)};
        frame();
        EXPECT_EQ(InputManager::isKeyDown(Key::A), down);
        EXPECT_EQ(targets.take(), Lines{set + (down ? "true" : "false")}) << (down ? "pressed" : "released");
    }
    input().eventSource()->setEventQueue(nullptr);
}

// One row of the modifier table: the mapped key, the keys that are down during the update, and
// whether the mapping should then hold. The name becomes the suffix of the generated test's name.
struct ModifierCase {
    const char* name;
    Key::Code mapped;
    std::vector<Key::Code> held;
    bool holds;
};

class ModifierRule : public MappingManagerTest, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ModifierRule, ControlAndAltSuppressKeysButShiftDoesNot)
{
    const ModifierCase& c = GetParam();
    keyMapping("act", c.mapped);
    // Key states are set directly, without going through the event source, so all the keys are
    // already down when the single update runs.
    for (Key::Code k : c.held)
        InputManager::setKeyDown(k, true);
    frame();
    const Mapping m = mappings().getMapping("act", 0);
    EXPECT_EQ(m.held, c.holds);
    // The mapping starts out not held, so after one update it has changed exactly when it holds,
    // and one expected value serves both checks.
    EXPECT_EQ(m.changed, c.holds);
}

// A modifier does not suppress a mapping on itself, so Control alone holds its own mapping.
// Another modifier still does: with LCTRL mapped and LALT also down, the mapping is not held. The
// last row shows that Shift neither blocks a mapping nor triggers one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifierRule,
    ::testing::Values(ModifierCase{"KeyAlone", Key::A, {Key::A}, true},
                      ModifierCase{"WithLeftControl", Key::A, {Key::A, Key::LCTRL}, false},
                      ModifierCase{"WithRightControl", Key::A, {Key::A, Key::RCTRL}, false},
                      ModifierCase{"WithLeftAlt", Key::A, {Key::A, Key::LALT}, false},
                      ModifierCase{"WithRightAlt", Key::A, {Key::A, Key::RALT}, false},
                      ModifierCase{"WithShift", Key::A, {Key::A, Key::LSHFT, Key::RSHFT}, true},
                      ModifierCase{"ControlItself", Key::LCTRL, {Key::LCTRL}, true},
                      ModifierCase{"AltItself", Key::RALT, {Key::RALT}, true},
                      ModifierCase{"ControlWithAlt", Key::LCTRL, {Key::LCTRL, Key::LALT}, false},
                      ModifierCase{"KeyNotHeld", Key::A, {Key::LSHFT}, false}),
    [](const ::testing::TestParamInfo<ModifierCase>& info) { return std::string(info.param.name); });

TEST_F(MappingManagerTest, ControlHeldWhilePressingTheKeyKeepsTheActionUntilControlGoes)
{
    keyMapping("grab", Key::G);
    mappings().mapEvent("grab", 0, Player);
    key(sf::Keyboard::LControl, true);
    key(sf::Keyboard::G, true);
    frame();
    EXPECT_TRUE(targets.take().empty());
    // No new event comes for G. It has been down all along, so letting go of Control is enough for
    // the next update to see the mapping become held and send grabPressed.
    key(sf::Keyboard::LControl, false);
    frame();
    EXPECT_EQ(targets.take(), Lines{"event " + PlayerHandle + " grabPressed from grab0"});
}

TEST_F(MappingManagerTest, AxisHoldsOnlyOnItsPositiveSideAndOnlyWithAPadInThePlayersSlot)
{
    pads->plug("pad", Recorded::pad(654, 12, 4));
    detect();
    // Both players map the same axis but only one pad is plugged in, so the difference between
    // them can only come from the pad slot.
    mappings().addMapping("steer", 0, Joy::None, Joy::Lx, Key::NONE, Mouse::None);
    mappings().addMapping("steer", 1, Joy::None, Joy::Lx, Key::NONE, Mouse::None);

    pads->value("pad", Joy::Lx, 16000); // about 0.49
    padFrames();
    EXPECT_TRUE(mappings().getMapping("steer", 0).held);
    EXPECT_FALSE(mappings().getMapping("steer", 1).held) << "player 1 has no pad";

    // A full push the other way releases the mapping, which shows that the sign of the axis counts
    // and not just its size.
    pads->value("pad", Joy::Lx, -32768);
    padFrames();
    EXPECT_FALSE(mappings().getMapping("steer", 0).held);

    // Being on the positive side is not enough: 0.18 does not hold the mapping while 0.49 does, so
    // the limit lies between the two.
    pads->value("pad", Joy::Lx, 6000); // about 0.18
    padFrames();
    EXPECT_FALSE(mappings().getMapping("steer", 0).held);
}

TEST_F(MappingManagerTest, PadButtonsAndMouseButtonsHoldTheirMappings)
{
    pads->plug("pad", Recorded::pad(654, 20, 4));
    detect();
    mappings().addMapping("jump", 0, Joy::Cross, Joy::AxisNone, Key::NONE, Mouse::None);
    mappings().addMapping("aim", 0, Joy::None, Joy::AxisNone, Key::NONE, Mouse::Right);
    // A mapping with no input at all must stay unheld even while a pad button and a mouse button
    // are down.
    mappings().addMapping("nothing", 0, Joy::None, Joy::AxisNone, Key::NONE, Mouse::None);

    pads->value("pad", Recorded::ButtonCookie + 16, 1); // the Xbox 360 table's Cross
    input().setMouseButtonDown(Mouse::Right, true);
    padFrames();
    EXPECT_TRUE(mappings().getMapping("jump", 0).held);
    EXPECT_TRUE(mappings().getMapping("aim", 0).held);
    EXPECT_FALSE(mappings().getMapping("nothing", 0).held);
}

TEST_F(MappingManagerTest, WhilePausedMappingsKeepTheirStateAndDeliverNothing)
{
    keyMapping("flap", Key::A);
    mappings().mapEvent("flap", 0, Player);
    mappings().mapProperty("flap", 0, Player, "BirdPilot", nullptr, "flapping");
    Singleton<Korrin>::instance()->setPaused(true);
    key(sf::Keyboard::A, true);
    frame();
    frame();
    EXPECT_TRUE(targets.take().empty());
    // The key is down, yet the mapping still reads as not held, because its state is frozen during
    // the pause.
    EXPECT_FALSE(mappings().getMapping("flap", 0).held);
    Singleton<Korrin>::instance()->setPaused(false);
    frame();
    // The key stayed down through the pause, so the first update afterwards sees the change from
    // not held to held and sends the press late instead of losing it. The event is first because
    // the property write follows it.
    EXPECT_EQ(targets.take().front(), "event " + PlayerHandle + " flapPressed from flap0");
}

TEST_F(MappingManagerTest, ReplacingAMappingResetsItSoAHeldInputPressesAgain)
{
    keyMapping("flap", Key::A);
    mappings().mapEvent("flap", 0, Player);
    key(sf::Keyboard::A, true);
    frame();
    // Adding under the same name and player starts again with a mapping that is not held but keeps
    // its event target, as mapEvent is not called a second time. The key is still down, so the
    // next frame sends a second flapPressed.
    keyMapping("flap", Key::A);
    EXPECT_FALSE(mappings().getMapping("flap", 0).held);
    frame();
    EXPECT_EQ(targets.take(), (Lines{"event " + PlayerHandle + " flapPressed from flap0",
                                     "event " + PlayerHandle + " flapPressed from flap0"}));
}

TEST_F(MappingManagerTest, MappingsAreKeyedByNameAndPlayerWithDefaultsForUnknownOnes)
{
    EXPECT_EQ(std::string(mappings().addMapping("flap", 3, Joy::Square, Joy::Ly, Key::F, Mouse::Left)), "flap3");
    const Mapping m = mappings().getMapping("flap", 3);
    EXPECT_EQ(std::string(m.pressedEvent), "flapPressed");
    EXPECT_EQ(std::string(m.releasedEvent), "flapReleased");
    EXPECT_EQ(m.player, 3);
    EXPECT_EQ(m.gamepadButton, Joy::Square);
    EXPECT_EQ(m.gamepadAxis, Joy::Ly);
    EXPECT_EQ(m.key, Key::F);
    EXPECT_EQ(m.mouseButton, Mouse::Left);

    // Asking for an unknown mapping gives back defaults, with the name still built from the
    // arguments. It stores nothing, as the size check at the end confirms.
    const Mapping none = mappings().getMapping("flap", 4);
    EXPECT_EQ(std::string(none.name), "flap4");
    EXPECT_TRUE(none.pressedEvent.empty());
    EXPECT_EQ(none.gamepadButton, Joy::None);
    EXPECT_EQ(none.gamepadAxis, Joy::AxisNone);
    EXPECT_EQ(none.key, Key::NONE);
    EXPECT_EQ(none.mouseButton, Mouse::None);
    EXPECT_FALSE(none.held);

    // A null or empty name is refused: the returned name is empty and no mapping is added, which
    // leaves only flap3.
    EXPECT_TRUE(mappings().addMapping(nullptr, 0, Joy::None, Joy::AxisNone, Key::A, Mouse::None).empty());
    EXPECT_TRUE(mappings().addMapping("", 0, Joy::None, Joy::AxisNone, Key::A, Mouse::None).empty());
    EXPECT_EQ(mappings().mappings().size(), 1u);
}

TEST_F(MappingManagerTest, TargetsWaitForTheirMappingAndGoWithIt)
{
    // The target is registered before its mapping exists and is kept until the mapping is added.
    // The key is already down by then, so the first update with the mapping sends the press.
    mappings().mapEvent("dash", 0, Other);
    key(sf::Keyboard::D, true);
    frame();
    EXPECT_TRUE(targets.take().empty());
    keyMapping("dash", Key::D);
    frame();
    EXPECT_EQ(targets.take(), Lines{"event " + std::to_string(0x2000) + " dashPressed from dash0"});

    mappings().removeMapping("dash", 0);
    EXPECT_FALSE(mappings().hasEventTarget("dash", 0));
    // The key is still held, so the new mapping is pressed again; silence therefore means that its
    // target is gone.
    keyMapping("dash", Key::D);
    frame();
    EXPECT_TRUE(targets.take().empty()) << "the old target went with the mapping";
}

TEST_F(MappingManagerTest, PropertyPathsResolveThroughTheSceneGraph)
{
    keyMapping("flap", Key::A);
    mappings().mapProperty("flap", 0, Player, "BirdPilot/flapping");
    // This path has no slash, so the fake cannot resolve it and no property target is stored.
    mappings().mapProperty("grab", 0, Player, "no path");
    EXPECT_TRUE(mappings().hasPropertyTarget("flap", 0));
    EXPECT_FALSE(mappings().hasPropertyTarget("grab", 0));
    frame();
    EXPECT_EQ(targets.take(), Lines{"set " + PlayerHandle + " BirdPilot()/flapping false"});
}

TEST_F(MappingManagerTest, AReceiverMayRemoveMappingsWhileTheyAreDelivered)
{
    keyMapping("a", Key::A);
    // Both mappings share one key, so both become held in the same update and each would send its
    // own press.
    keyMapping("b", Key::A);
    mappings().mapEvent("a", 0, Player);
    mappings().mapEvent("b", 0, Player);
    targets.onEvent = [] {
        mappings().removeMapping("a", 0);
        mappings().removeMapping("b", 0);
    };
    key(sf::Keyboard::A, true);
    frame();
    // Whichever mapping is delivered first removes both, so the other's event must not go out
    // although it was due in the same update.
    EXPECT_EQ(targets.take().size(), 1u);
    EXPECT_TRUE(mappings().mappings().empty());
}

TEST_F(MappingManagerTest, WithoutTheSceneGraphMappingsStillFollowTheirInputs)
{
    mappings().setTargets(nullptr);
    keyMapping("flap", Key::A);
    mappings().mapEvent("flap", 0, Player);
    mappings().mapProperty("flap", 0, Player, "BirdPilot", "", "flapping");
    // With no targets set, mapEvent keeps nothing, but the mapping's held state is still updated
    // from the key.
    EXPECT_FALSE(mappings().hasEventTarget("flap", 0));
    key(sf::Keyboard::A, true);
    frame();
    EXPECT_TRUE(mappings().getMapping("flap", 0).held);
}
