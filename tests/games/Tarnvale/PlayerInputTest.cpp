// The player's configurable input: bindings from configuration, the named
// mappings bound to the pilot and the node, and the steering by mouse,
// stick and keys.
#include "SessionFixture.h"

#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/player/ConfigurablePlayerInput.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "common/InputTestSupport.h"
#include "components/logic/MouseDirection.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KRN;
using KorrinGames::ConfigurablePlayerInput;
using KorrinGames::Pilot;
using KorrinGames::SingleplayerSession;
using Steering = KorrinGames::ConfigurablePlayerInput::SteeringInput;

namespace {

// The subscriber is a plain function and cannot reach the fixture, so its count lives outside the
// class and SetUp starts it at 0.
int playerInputNotices = 0;
void countPlayerInputNotice(WarnLevel::Levels, const char*, Node*) { ++playerInputNotices; }

class PlayerInputTest : public KorrinGames::Test::SessionTest {
protected:
    // The configuration is a singleton, so it is emptied before and after each test to keep one
    // test's bindings out of the next.
    void SetUp() override
    {
        SessionTest::SetUp();
        KRN::Test::startTestInput();
        Singleton<ConfigurationManager>::instance()->clear(false);
        playerInputNotices = 0;
        // Subscribing hands back the subscriber that was there before, which TearDown puts back.
        m_previous = Notices::subscribe(&countPlayerInputNotice);
    }
    void TearDown() override
    {
        SessionTest::TearDown(); // the components first: they drop their mappings
        Notices::subscribe(m_previous);
        Singleton<ConfigurationManager>::instance()->clear(false);
        KRN::Test::stopTestInput();
        // A test may end with the clock paused, and later tests would inherit that.
        the<GameClock>()->reset();
    }

    // Call this before bird(), since the component takes its bindings from the configuration. The
    // group comes first here but last in setValue().
    static void configure(const char* group, const char* key, const char* value)
    {
        Singleton<ConfigurationManager>::instance()->setValue(key, value, group);
    }
    // Takes the bare name and the slot separately, though the mapping's own name joins the two, as
    // in "flap0".
    static Mapping mapping(const char* name, int slot = 0)
    {
        return Singleton<MappingManager>::instance()->getMapping(name, slot);
    }
    // A bird with pilot and input (and more components when given).
    static Node* bird(const char* more = "")
    {
        const std::string xml = std::string(R"(<node name="bird"><Pilot/>)") + more +
                                "<ConfigurablePlayerInput/></node>";
        return node(xml.c_str());
    }
    static ConfigurablePlayerInput* input(Node* node) { return node->getComponent<ConfigurablePlayerInput>(); }
    // One steering tick.
    static void tick(Node* node) { input(node)->update(UpdateStage::TickControl); }

    Notices::Subscriber m_previous = nullptr;
};

} // namespace

TEST_F(PlayerInputTest, DefaultBindingsMakeTheNineMappingsOfSlotZero)
{
    // Without this the mouse column below would be None in each row, because mouse buttons are
    // bound only while mouse controls are on.
    configure("player", "mouseControls", "true");
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(input(node)->inputID(), 0u) << "no playable character: slot 0";
    EXPECT_EQ(input(node)->controllerType(), Controller::GamePad);
    struct Row {
        const char* name;
        Joy::Button button;
        Joy::Axis axis;
        Key::Code key;
        Mouse::Button mouse;
    };
    // Fold and grab have a gamepad axis besides their button, so either one can trigger them. The
    // four directions have a key only, as the stick steers by another way than the mappings.
    const Row rows[] = {
        {"up", Joy::None, Joy::AxisNone, Key::UP, Mouse::None},
        {"down", Joy::None, Joy::AxisNone, Key::DOWN, Mouse::None},
        {"left", Joy::None, Joy::AxisNone, Key::LEFT, Mouse::None},
        {"right", Joy::None, Joy::AxisNone, Key::RIGHT, Mouse::None},
        {"flap", Joy::Cross, Joy::AxisNone, Key::SPACE, Mouse::Left},
        {"fold", Joy::L1, Joy::AxisL2, Key::E, Mouse::Middle},
        {"grab", Joy::R1, Joy::AxisR2, Key::Q, Mouse::Right},
        {"dispense", Joy::Square, Joy::AxisNone, Key::W, Mouse::None},
        {"attract", Joy::Circle, Joy::AxisNone, Key::S, Mouse::None},
    };
    for (const Row& row : rows) {
        const Mapping m = mapping(row.name);
        EXPECT_EQ(std::string(m.name.c_str()), std::string(row.name) + "0");
        EXPECT_EQ(m.gamepadButton, row.button) << row.name;
        EXPECT_EQ(m.gamepadAxis, row.axis) << row.name;
        EXPECT_EQ(m.key, row.key) << row.name;
        EXPECT_EQ(m.mouseButton, row.mouse) << row.name;
    }
    MappingManager* mappings = Singleton<MappingManager>::instance();
    // These three write a held state into a property, while the four below send an event. Flap and
    // grab do both.
    for (const char* bound : {"flap", "fold", "grab"})
        EXPECT_TRUE(mappings->hasPropertyTarget(bound, 0)) << bound;
    for (const char* sent : {"flap", "grab", "dispense", "attract"})
        EXPECT_TRUE(mappings->hasEventTarget(sent, 0)) << sent;

    // Gone with the component.
    KRN::Test::releaseComponents();
    EXPECT_TRUE(mappings->mappings().empty());
    EXPECT_FALSE(Singleton<ConfigurationManager>::instance()->hasEntry("mouseControls", "player"));
}

TEST_F(PlayerInputTest, AnUnknownLabelKeepsTheDefaultAndIsLoggedWithGroupKeyAndLabel)
{
    // "Foo" and "Bar" are no labels, "A" and "Select" are. Good and bad values are mixed so that
    // one bad label is seen not to spoil the other bindings.
    configure("keyconfig", "flap", "Foo");
    configure("keyconfig", "grab", "A");
    configure("joyaxisconfig", "flap", "Bar"); // value 0 would be "Lx": a flap at every push right
    configure("joyconfig", "dispense", "Select");
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(mapping("flap").key, Key::SPACE);
    EXPECT_EQ(mapping("flap").gamepadAxis, Joy::AxisNone);
    EXPECT_EQ(mapping("grab").key, Key::A);
    EXPECT_EQ(mapping("dispense").gamepadButton, Joy::Select);
    const std::string log = logSince();
    // The message has to name group and key, because "flap" is a key in several groups and the
    // label alone would not tell which entry is meant.
    EXPECT_NE(log.find("the key 'flap' of group 'keyconfig' names 'Foo'"), std::string::npos) << log;
    EXPECT_NE(log.find("the key 'flap' of group 'joyaxisconfig' names 'Bar'"), std::string::npos) << log;
    // Valid labels must leave no such message. The quotes are part of the search text, so it
    // matches this exact label and not a longer one starting with A.
    EXPECT_EQ(log.find("names 'A'"), std::string::npos);
    EXPECT_EQ(log.find("names 'Select'"), std::string::npos);
}

TEST_F(PlayerInputTest, MouseButtonsBindOnlyWhileMouseControlsAreOn)
{
    configure("mouseconfig", "flap", "Right");
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    // The configured button is held back, not lost: it shows up further down once mouse controls
    // are switched on.
    EXPECT_EQ(mapping("flap").mouseButton, Mouse::None);
    EXPECT_FALSE(input(node)->mouseControls());
    // The settings menu's way: the property, which rebuilds the mappings at once.
    const bool on = true;
    // The value is passed by address, so it needs a variable of the property's own type, here a
    // bool.
    ASSERT_TRUE(node->setPropertyValue("ConfigurablePlayerInput", "mouseControls", &on));
    EXPECT_EQ(mapping("flap").mouseButton, Mouse::Right);
    // Grab has the right button by default, and flap was configured to the same one. Both keep it:
    // a button may serve two mappings.
    EXPECT_EQ(mapping("grab").mouseButton, Mouse::Right);
    // The entry the component made is bound to it.
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    // Only the property was set, so a true entry here shows that the change reaches the
    // configuration too.
    EXPECT_TRUE(config->getValue<bool>(config->getEntry("mouseControls", "player")));

    // A mouse button held flaps only while mouse controls are on.
    Singleton<InputManager>::instance()->setMouseButtonDown(Mouse::Right, true);
    // The held button reaches the pilot only when the mappings are updated, so this call has to
    // come before isFlapping() is read.
    Singleton<MappingManager>::instance()->update();
    EXPECT_TRUE(node->getComponent<Pilot>()->isFlapping());
    const bool off = false;
    // The button is still held down. The rebuilt mapping no longer knows it, so the next update
    // must clear the flapping instead of leaving the pilot stuck in it.
    node->setPropertyValue("ConfigurablePlayerInput", "mouseControls", &off);
    Singleton<MappingManager>::instance()->update();
    EXPECT_FALSE(node->getComponent<Pilot>()->isFlapping());
    Singleton<InputManager>::instance()->setMouseButtonDown(Mouse::Right, false);
}

TEST_F(PlayerInputTest, TheSlotComesFromThePlayableCharacter)
{
    // Nobody plays character 2: no mappings, the pilot untouched.
    Node* unplayed = bird(R"(<PlayableCharacter characterID="2"/>)");
    ASSERT_NE(unplayed, nullptr);
    EXPECT_FALSE(input(unplayed)->inputActive());
    // The largest uint32_t stands for having no slot. It cannot be 0, which is a real one.
    EXPECT_EQ(input(unplayed)->inputID(), uint32_t(-1));
    EXPECT_EQ(input(unplayed)->controllerType(), Controller::None);
    EXPECT_TRUE(Singleton<MappingManager>::instance()->mappings().empty());
    // The key stays down for the rest of the test: it must not move this bird, and it then steers
    // the second one to (1, 0) without being pressed again.
    InputManager::setKeyDown(Key::RIGHT, true);
    tick(unplayed);
    EXPECT_EQ(unplayed->getComponent<Pilot>()->direction(), V2f(0.0f, 0.0f));

    // Player 0 plays character 1 through input slot 0.
    SingleplayerSession::setPlayerCharacter(0, 1);
    SingleplayerSession::setInputID(0, 0);
    Node* played = bird(R"(<PlayableCharacter characterID="1"/>)");
    ASSERT_NE(played, nullptr);
    EXPECT_TRUE(input(played)->inputActive());
    EXPECT_EQ(input(played)->inputID(), 0u);
    EXPECT_EQ(mapping("flap").key, Key::SPACE);
    tick(played);
    EXPECT_EQ(played->getComponent<Pilot>()->direction(), V2f(1.0f, 0.0f));
    EXPECT_TRUE(played->getComponent<Pilot>()->enabled());
}

TEST_F(PlayerInputTest, SteeringTakesMouseThenStickThenKeys)
{
    // One over the square root of two. Up and right together would have length 1.414 if added
    // plainly, so they are scaled back to length 1.
    const float diagonal = 0.70710677f;
    struct Case {
        const char* what;
        Steering in;
        V2f expected;
    };
    // steer() is static and gets all it needs in one struct, so these cases run without a node, a
    // device or a clock. Each helper takes the struct by value and returns it changed, so they can
    // be nested to combine sources.
    auto keys = [](bool left, bool right, bool up, bool down, bool control = false) {
        Steering s;
        s.left = left;
        s.right = right;
        s.up = up;
        s.down = down;
        s.control = control;
        return s;
    };
    auto withStick = [](Steering s, V2f stick) {
        s.padConnected = true;
        s.stick = stick;
        return s;
    };
    // The last two arguments switch off one condition each, with the mouse vector still filled in,
    // to show that the vector alone is not enough.
    auto withMouse = [](Steering s, V2f mouse, float maxDistance, bool inside = true, bool on = true) {
        s.mouseControls = on;
        s.mouseInside = inside;
        s.hasMouseDirection = true;
        s.mouse = mouse;
        s.maxDistance = maxDistance;
        return s;
    };
    // The first source strong enough wins. The mouse counts as distance over radius, capped at 1:
    // 3 of 6 gives 0.5, 12 of 6 gives 1, and no radius gives full speed. The stick must exceed
    // 0.2, so 0.2 itself leaves the keys in charge. In the last row the mouse reaches only 0.6 / 6
    // = 0.1 and yields to the stick. Control silences the keys but not the stick.
    const Case cases[] = {
        {"left and right", keys(true, true, false, false), {0.0f, 0.0f}},
        {"up and right", keys(false, true, true, false), {diagonal, diagonal}},
        {"down", keys(false, false, false, true), {0.0f, -1.0f}},
        {"control held", keys(false, true, false, false, true), {0.0f, 0.0f}},
        {"control held, stick beyond 0.2", withStick(keys(false, true, false, false, true), {0.5f, 0.0f}),
         {0.5f, 0.0f}},
        {"stick 0.2 yields", withStick(keys(true, false, false, false), {0.2f, 0.0f}), {-1.0f, 0.0f}},
        {"stick 0.21 wins", withStick(keys(true, false, false, false), {0.21f, 0.0f}), {0.21f, 0.0f}},
        {"stick without a pad", [] {
             Steering s;
             s.stick = V2f(0.5f, 0.5f);
             return s;
         }(),
         {0.0f, 0.0f}},
        {"mouse scaled", withMouse(keys(true, false, false, false), {3.0f, 0.0f}, 6.0f), {0.5f, 0.0f}},
        {"mouse capped", withMouse(Steering(), {0.0f, 12.0f}, 6.0f), {0.0f, 1.0f}},
        {"mouse without radius", withMouse(Steering(), {0.0f, -0.1f}, 0.0f), {0.0f, -1.0f}},
        {"mouse outside", withMouse(withStick(keys(false, false, true, false), {0.0f, -0.5f}), {3.0f, 0.0f}, 6.0f, false),
         {0.0f, -0.5f}},
        {"mouse outside, keys", withMouse(keys(false, false, true, false), {3.0f, 0.0f}, 6.0f, false), {0.0f, 1.0f}},
        {"mouse controls off", withMouse(keys(false, false, true, false), {3.0f, 0.0f}, 6.0f, true, false),
         {0.0f, 1.0f}},
        {"mouse small, stick", withMouse(withStick(Steering(), {0.6f, 0.0f}), {0.6f, 0.0f}, 6.0f), {0.6f, 0.0f}},
    };
    for (const Case& c : cases) {
        const V2f d = ConfigurablePlayerInput::steer(c.in);
        EXPECT_NEAR(d.x, c.expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(d.y, c.expected.y, 1e-6f) << c.what;
    }
}

TEST_F(PlayerInputTest, EachTickWritesThePilotFromTheNodesMouseDirectionOrTheKeys)
{
    configure("player", "mouseControls", "true");
    Node* node = bird(R"(<MouseDirection relative="true" maxDistance="6" direction="3 0"/>)");
    ASSERT_NE(node, nullptr);
    const Pilot* pilot = node->getComponent<Pilot>();
    tick(node);
    // The direction of 3 against a maximum distance of 6 gives half speed.
    EXPECT_EQ(pilot->direction(), V2f(0.5f, 0.0f));
    EXPECT_TRUE(pilot->enabled());

    // A held control leaves the keys out: the pilot is disabled.
    node->getComponent<MouseDirection>()->direction = V2f(0.0f, 0.0f);
    InputManager::setKeyDown(Key::UP, true);
    InputManager::setKeyDown(Key::LCTRL, true);
    tick(node);
    // With the mouse at zero and the keys left out nothing steers, and the pilot is switched off.
    EXPECT_FALSE(pilot->enabled());
    InputManager::setKeyDown(Key::LCTRL, false);
    tick(node);
    EXPECT_EQ(pilot->direction(), V2f(0.0f, 1.0f));

    // Paused: nothing is written.
    InputManager::setKeyDown(Key::UP, false);
    the<GameClock>()->setPaused(true);
    tick(node);
    EXPECT_EQ(pilot->direction(), V2f(0.0f, 1.0f));
    // The node has a MouseDirection, so the notice that the next test expects must not appear
    // here.
    EXPECT_EQ(playerInputNotices, 0);
}

TEST_F(PlayerInputTest, WithoutMouseDirectionTheKeysSteerAndThatIsReportedOnce)
{
    configure("player", "mouseControls", "true");
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    InputManager::setKeyDown(Key::LEFT, true);
    // Two ticks, because the missing component is met at each of them while the notice may come
    // only once.
    tick(node);
    tick(node);
    EXPECT_EQ(node->getComponent<Pilot>()->direction(), V2f(-1.0f, 0.0f));
    EXPECT_EQ(playerInputNotices, 1);
}

TEST_F(PlayerInputTest, TheHighlightFollowsMouseControlsAndPause)
{
    // Loaded before the bird, which has to find it by its name. The local variable "node" declared
    // below also hides the fixture's node() for the rest of the test.
    Node* highlight = node(R"(<node name="mouseHighlight"/>)");
    configure("player", "mouseControls", "true");
    Node* node = bird(R"(<MouseDirection relative="true"/>)");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(highlight->active());
    Event* pauseToggled = Singleton<EventManager>::instance()->getEvent(Symbolize("pauseToggled"));
    // The clock is set first and the event sent after it, as the event carries no data and the new
    // state can only be read from the clock.
    the<GameClock>()->setPaused(true);
    pauseToggled->emit(nullptr);
    EXPECT_FALSE(highlight->active());
    the<GameClock>()->setPaused(false);
    pauseToggled->emit(nullptr);
    EXPECT_TRUE(highlight->active());
    const bool off = false;
    // No tick and no event follows: changing the property has to hide the highlight by itself.
    node->setPropertyValue("ConfigurablePlayerInput", "mouseControls", &off);
    EXPECT_FALSE(highlight->active());
}
