// The fixed-layout player input: its layouts by the three switches, the
// switches bound to the group "player", the direction keys from
// "keyconfig", and the steering by mouse, stick and keys.
#include "SessionFixture.h"

#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/player/ConfigurablePlayerInput.h"
#include "Tarnvale/player/PlayerInput.h"
#include "common/InputTestSupport.h"
#include "common/TestSupport.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <glm/geometric.hpp>

#include <filesystem>
#include <string>
#include <vector>

using namespace KRN;
using KorrinGames::Pilot;
using KorrinGames::PlayerInput;
using FixedSteering = KorrinGames::PlayerInput::SteeringInput;

namespace {

// Each case starts with an empty configuration and ends with its components released, so layouts
// depend only on what the case writes. Cases call configure() before bird(), because the component
// takes its entries up as it starts.
class FixedLayoutInputTest : public KorrinGames::Test::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        KRN::Test::startTestInput();
        // An entry left under "player" or "keyconfig" would change the layout or the direction
        // keys that a case expects.
        Singleton<ConfigurationManager>::instance()->clear(false);
    }
    void TearDown() override
    {
        SessionTest::TearDown(); // the components first: they drop their mappings
        the<PropertyReferenceManager>()->clear();
        Singleton<ConfigurationManager>::instance()->clear(false);
        KRN::Test::stopTestInput();
        // The clock is shared by the cases, and one of them pauses it.
        the<GameClock>()->reset();
    }

    // The value goes in as text, even for a switch: "true" is read back as a bool by the
    // component.
    static void configure(const char* group, const char* key, const char* value)
    {
        Singleton<ConfigurationManager>::instance()->setValue(key, value, group);
    }
    // Returns a copy, so a mapping fetched before a switch changes still shows the old layout;
    // fetch it again after each change.
    static Mapping mapping(const char* name) { return Singleton<MappingManager>::instance()->getMapping(name, 0); }
    // A bird with pilot and input, started as a level starts it.
    static Node* bird(const char* attributes = "")
    {
        // The attributes are pasted unchanged into the PlayerInput element, so they must be
        // well-formed XML such as active="false". The Pilot stands on the same node because the
        // input steers and folds through it.
        const std::string xml = std::string(R"(<node name="bird"><Pilot/><PlayerInput )") + attributes + "/></node>";
        Node* made = node(xml.c_str());
        // A node that could not be made is handed back as null, for the case's own ASSERT_NE to
        // report.
        if (made)
            made->callInit(nullptr, InitStage::LevelStarted, true);
        return made;
    }
    static PlayerInput* input(Node* n) { return n->getComponent<PlayerInput>(); }
    // The assertion leaves only this helper: after a failed write the calling case runs on with
    // the old value.
    static void set(Node* n, const char* property, bool value)
    {
        ASSERT_TRUE(n->setPropertyValue("PlayerInput", property, &value)) << property;
    }
};

} // namespace

// Four of the eight switch combinations are checked. In them handedness swaps L1 and R1 between
// fold and grab, and the mouse buttons too when the mouse is on. It also swaps Q and W in the two
// qwerty rows, while D and A stay put in the other two.
TEST_F(FixedLayoutInputTest, TheThreeSwitchesPlaceFoldAndGrab)
{
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(input(node)->inputActive());
    // The first three fields are the switches to set, the rest the bindings expected from them.
    struct Row {
        bool leftHanded, qwerty, mouse;
        Joy::Button foldButton;
        Key::Code foldKey;
        Mouse::Button foldMouse;
        Joy::Button grabButton;
        Key::Code grabKey;
        Mouse::Button grabMouse;
        Key::Code dispenseKey;
    };
    const Row rows[] = {
        {true, false, false, Joy::L1, Key::D, Mouse::None, Joy::R1, Key::A, Mouse::None, Key::W},
        {false, true, false, Joy::R1, Key::Q, Mouse::None, Joy::L1, Key::W, Mouse::None, Key::E},
        {true, true, true, Joy::L1, Key::W, Mouse::Left, Joy::R1, Key::Q, Mouse::Right, Key::E},
        {false, false, true, Joy::R1, Key::D, Mouse::Right, Joy::L1, Key::A, Mouse::Left, Key::W},
    };
    // One bird goes through all the rows, so each layout must also replace the one before it.
    // Every row sets all three switches, and the mappings are read only after the last of them.
    for (const Row& r : rows) {
        set(node, "leftHanded", r.leftHanded);
        set(node, "qwerty", r.qwerty);
        set(node, "mouseControls", r.mouse);
        const std::string what = std::string(r.leftHanded ? "left" : "right") + (r.qwerty ? " qwerty" : "") +
                                 (r.mouse ? " mouse" : "");
        const Mapping fold = mapping("fold"), grab = mapping("grab"), dispense = mapping("dispense"),
                      flap = mapping("flap");
        EXPECT_EQ(fold.gamepadButton, r.foldButton) << what;
        EXPECT_EQ(fold.key, r.foldKey) << what;
        EXPECT_EQ(fold.mouseButton, r.foldMouse) << what;
        EXPECT_EQ(grab.gamepadButton, r.grabButton) << what;
        EXPECT_EQ(grab.key, r.grabKey) << what;
        EXPECT_EQ(grab.mouseButton, r.grabMouse) << what;
        EXPECT_EQ(dispense.key, r.dispenseKey) << what;
        EXPECT_EQ(dispense.gamepadButton, Joy::Square) << what;
        EXPECT_EQ(dispense.mouseButton, Mouse::Middle) << what << ": dispensing by the middle button always";
        EXPECT_EQ(flap.key, Key::SPACE) << what;
        EXPECT_EQ(flap.gamepadButton, Joy::Cross) << what;
        EXPECT_EQ(flap.mouseButton, Mouse::None) << what;
        for (const Mapping& m : {fold, grab, dispense, flap})
            EXPECT_EQ(m.gamepadAxis, Joy::AxisNone) << what;
    }
    // Flap and grab both write a property and send an event. Fold is only a held state, so it has
    // no event, and dispense is only an event, so it has no property.
    MappingManager* mappings = Singleton<MappingManager>::instance();
    for (const char* bound : {"flap", "fold", "grab"})
        EXPECT_TRUE(mappings->hasPropertyTarget(bound, 0)) << bound;
    EXPECT_FALSE(mappings->hasPropertyTarget("dispense", 0));
    for (const char* sent : {"flap", "grab", "dispense"})
        EXPECT_TRUE(mappings->hasEventTarget(sent, 0)) << sent;
    EXPECT_FALSE(mappings->hasEventTarget("fold", 0));

    // Holding the fold key of the layout folds.
    set(node, "leftHanded", true);
    set(node, "qwerty", false);
    InputManager::setKeyDown(Key::D, true);
    // Setting the key changes only the input state; this update carries it through the fold
    // mapping to the pilot.
    mappings->update();
    EXPECT_TRUE(node->getComponent<Pilot>()->isFolding());
    InputManager::setKeyDown(Key::D, false);
}

TEST_F(FixedLayoutInputTest, TheSwitchesComeFromTheGroupPlayerAndGoWithTheComponent)
{
    configure("player", "leftHanded", "true");
    configure("player", "qwerty", "true");
    Node* node = bird(R"(mouseControls="true")");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(input(node)->leftHanded());
    EXPECT_TRUE(input(node)->qwerty());
    EXPECT_TRUE(input(node)->mouseControls()) << "an absent entry takes the component's value";
    // Left-handed, qwerty and mouse together are the table's third row, where fold is on W.
    EXPECT_EQ(mapping("fold").key, Key::W);

    // The entries are bound: writing one rebuilds the layout at once.
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    // Nothing configured this entry: the component's own value, from its attribute, has been put
    // into the configuration.
    EXPECT_TRUE(config->getValue<bool>(config->getEntry("mouseControls", "player")));
    config->setValue(config->getEntry("qwerty", "player"), false);
    EXPECT_FALSE(input(node)->qwerty());
    EXPECT_EQ(mapping("fold").key, Key::D);

    // Released here and not in TearDown, so that the case can look at what the component leaves
    // behind. The entries go even where configure() wrote them before the component existed.
    KRN::Test::releaseComponents();
    for (const char* name : {"mouseControls", "leftHanded", "qwerty"})
        EXPECT_FALSE(config->hasEntry(name, "player")) << name;
    EXPECT_TRUE(Singleton<MappingManager>::instance()->mappings().empty());
}

TEST_F(FixedLayoutInputTest, AnUnknownDirectionKeyLabelKeepsItsDefaultAndIsLogged)
{
    configure("keyconfig", "left", "Foo");
    configure("keyconfig", "up", "W");
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    // The indices run left, right, down, up. "right" and "down" have no entry and keep their arrow
    // keys, just as the unknown label for "left" does.
    EXPECT_EQ(input(node)->directionKey(0), Key::LEFT);
    EXPECT_EQ(input(node)->directionKey(1), Key::RIGHT);
    EXPECT_EQ(input(node)->directionKey(2), Key::DOWN);
    EXPECT_EQ(input(node)->directionKey(3), Key::W);
    const std::string log = logSince();
    EXPECT_NE(log.find("the key 'left' of group 'keyconfig' names 'Foo'"), std::string::npos) << log;
    EXPECT_EQ(log.find("names 'W'"), std::string::npos);
}

TEST_F(FixedLayoutInputTest, SwitchedOffItMakesNoMappings)
{
    Node* node = bird(R"(active="false")");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(Singleton<MappingManager>::instance()->mappings().empty());
    node->getComponent<PlayerInput>()->setActive(true);
    // Grab on L1 is the right-handed layout, which applies as no entry or attribute sets
    // leftHanded.
    EXPECT_EQ(mapping("grab").gamepadButton, Joy::L1);
    node->getComponent<PlayerInput>()->setActive(false);
    EXPECT_TRUE(Singleton<MappingManager>::instance()->mappings().empty());
}

TEST_F(FixedLayoutInputTest, SteeringByMouseStickAndKeys)
{
    const float diagonal = 0.70710677f;
    // With the right key held in each mouse case, a steer that read the keys would give (1, 0) for
    // the pointer on the bird instead of zero.
    auto mouse = [](V2f offset) {
        FixedSteering s;
        s.mouseControls = true;
        s.mouseOffset = offset;
        s.right = true; // never read with mouse controls
        return s;
    };
    auto pad = [](V2f stick, bool control = false, bool right = false, bool up = false) {
        FixedSteering s;
        s.stick = stick;
        s.control = control;
        s.right = right;
        s.up = up;
        return s;
    };
    // `enables` tells whether the result's squared length exceeds the steering threshold.
    struct Case {
        const char* what;
        FixedSteering in;
        float deadzone, maxRadius;
        V2f expected;
        bool enables;
    };
    // The mouse results fit (distance - deadzone) / (maxRadius - deadzone), held between 0 and 1:
    // at 3.5 that is 2.5 / 5 = 0.5. Equal radii would make the divisor zero, so any offset there
    // counts as full steering and none as zero. A stick of 0.2 still wins over the keys yet does
    // not enable; at 0.1 the keys take over, unless control is held. Two keys give a diagonal of
    // length one.
    const Case cases[] = {
        {"pointer inside the dead zone", mouse({0.5f, 0.5f}), 1.0f, 6.0f, {0.0f, 0.0f}, false},
        {"pointer on the bird", mouse({0.0f, 0.0f}), 1.0f, 6.0f, {0.0f, 0.0f}, false},
        {"pointer half way", mouse({0.0f, -3.5f}), 1.0f, 6.0f, {0.0f, -0.5f}, true},
        {"pointer beyond the max radius", mouse({30.0f, 0.0f}), 1.0f, 6.0f, {1.0f, 0.0f}, true},
        {"equal radii", mouse({0.1f, 0.0f}), 2.0f, 2.0f, {1.0f, 0.0f}, true},
        {"equal radii, on the bird", mouse({0.0f, 0.0f}), 2.0f, 2.0f, {0.0f, 0.0f}, false},
        {"stick of squared length 0.04", pad({0.2f, 0.0f}, false, false, true), 1.0f, 6.0f, {0.2f, 0.0f}, false},
        {"stick beyond the threshold", pad({0.0f, 0.5f}, false, true), 1.0f, 6.0f, {0.0f, 0.5f}, true},
        {"small stick, keys", pad({0.1f, 0.0f}, false, true, true), 1.0f, 6.0f, {diagonal, diagonal}, true},
        {"small stick, control held", pad({0.1f, 0.0f}, true, true), 1.0f, 6.0f, {0.1f, 0.0f}, false},
        {"nothing", pad({0.0f, 0.0f}), 1.0f, 6.0f, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        const V2f d = PlayerInput::steer(c.in, c.deadzone, c.maxRadius);
        EXPECT_NEAR(d.x, c.expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(d.y, c.expected.y, 1e-6f) << c.what;
        EXPECT_EQ(glm::dot(d, d) > PlayerInput::SteerThresholdSquared, c.enables) << c.what;
    }
}

TEST_F(FixedLayoutInputTest, EachTickWritesThePilotFromTheKeys)
{
    configure("keyconfig", "right", "D");
    Node* node = bird();
    ASSERT_NE(node, nullptr);
    const Pilot* pilot = node->getComponent<Pilot>();
    // Calls the control stage directly, with no mapping update in between: the direction keys
    // reach the pilot without one.
    auto tick = [&] { input(node)->update(UpdateStage::TickControl); };
    InputManager::setKeyDown(Key::D, true);
    tick();
    EXPECT_EQ(pilot->direction(), V2f(1.0f, 0.0f));
    EXPECT_TRUE(pilot->enabled());

    // A held control stops the keys.
    InputManager::setKeyDown(Key::RCTRL, true);
    tick();
    EXPECT_FALSE(pilot->enabled());
    InputManager::setKeyDown(Key::RCTRL, false);

    // Paused: nothing is written.
    tick();
    // The tick before this one, with control released and D still down, enabled the pilot again. D
    // goes up before the paused tick, so a pilot that is still enabled afterwards shows that the
    // tick wrote nothing.
    InputManager::setKeyDown(Key::D, false);
    the<GameClock>()->setPaused(true);
    tick();
    EXPECT_TRUE(pilot->enabled());
    the<GameClock>()->setPaused(false);
    // The keys are as they were in the paused tick; only now does the release of D reach the
    // pilot.
    tick();
    EXPECT_FALSE(pilot->enabled());
}

namespace {

// Where the data switches one of the player's inputs: an element whose
// "path" writes an input's "active", a ConfigurablePlayerInput switched off
// or a PlayerInput switched on.
void findInputSwitches(const TiXmlElement* element, const std::string& file, std::vector<std::string>* found)
{
    // Walks siblings by the loop and children by recursion; a null element, as under a leaf, ends
    // both.
    for (; element; element = element->NextSiblingElement()) {
        const std::string name = element->Value();
        const char* path = element->Attribute("path");
        const char* active = element->Attribute("active");
        // The path test is a substring search, so it also matches
        // "ConfigurablePlayerInput/active", whatever value is written there. The two components
        // differ when "active" is absent: PlayerInput is on by default and counts as a switch,
        // ConfigurablePlayerInput does not.
        const bool switches = (path && std::string(path).find("PlayerInput/active") != std::string::npos) ||
                              (name == "ConfigurablePlayerInput" && active && std::string(active) != "true") ||
                              (name == "PlayerInput" && !(active && std::string(active) == "false"));
        if (switches)
            found->push_back(file + ": <" + name + (path ? std::string(" path=\"") + path + "\"" : std::string()) +
                             ">");
        findInputSwitches(element->FirstChildElement(), file, found);
    }
}

} // namespace

// Every level plays with the same keys: no level or environment of the
// game's data switches the player's bird from its configurable input to
// the fixed layouts, which would take E and Q away.
TEST_F(FixedLayoutInputTest, NoLevelSwitchesThePlayerToTheFixedLayouts)
{
    std::vector<std::string> found;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KRN::Test::sourceDir() + "/data")) {
        if (entry.path().extension() != ".xml")
            continue;
        TiXmlDocument document;
        // A file that does not parse ends the case, since its switches could not be seen.
        ASSERT_TRUE(document.LoadFile(entry.path().string())) << entry.path();
        ++files;
        // The search starts below the root, so the root element itself is not tested.
        if (const TiXmlElement* root = document.RootElement())
            findInputSwitches(root->FirstChildElement(), entry.path().filename().string(), &found);
    }
    // Without this, a data folder with few or no XML files would pass with nothing searched.
    EXPECT_GT(files, 100);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(found.empty()) << found.size() << " switches, the first " << found.front();
}
