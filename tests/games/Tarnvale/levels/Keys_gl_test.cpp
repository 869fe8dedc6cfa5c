// The keys of play in each themed level, given as window events: the keys
// the player's bindings read, the pad emulator's keys, every letter and
// digit, and every pad button, one frame each, leave the game running with
// no menu; Escape and P (the HUD's pause button) pause under the main menu
// and resume, and the HUD's "paused" band shows exactly while paused. The
// debug keys I and G change the bird and B sets the hazards' barrel off only
// with the configuration's cheats on, and the controls menu shows the
// bindings the bird reads, a remapped key included. The pond and the meadow
// fold and grab on the same keys.
#include "games/Tarnvale/YardEars.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include "Tarnvale/bird/BirdAnimator.h"
#include "Tarnvale/levels/GameLevel.h"
#include "Tarnvale/player/ConfigurablePlayerInput.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/LocalizedLabel.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "input/EventSource.h"
#include "input/GamePadEmulator.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using Input = KorrinGames::ConfigurablePlayerInput;

const char* const keyLevels[] = {"meadow", "pond", "forest", "cliffs", "hazards",
                                  "wind",   "ruins", "ice",   "chase",  "workshop"};

// The HUD's "paused" band.
SpriteRenderer* band()
{
    Node* node = Node::find(FindSymbol("modeHUD.HUD.paused"));
    return node ? node->getComponent<SpriteRenderer>() : nullptr;
}

const char* keyName(Key::Code code)
{
    const Enum* keys = Enum::get(76);
    return keys ? keys->getLabel(uint64_t(code)).c_str() : "?";
}

// A case of the keys in a level.
class KeysCase : public LevelPlay {
protected:
    // Escape, then the main menu's CONTROLS: the panel, null with a failure.
    Node* openControls()
    {
        tap(sf::Keyboard::Escape);
        EXPECT_EQ(menuState(), "mainMenu");
        KorrinGames::GameLevel::current()->menuMachine().changeState("controlsMenu");
        frame();
        Node* panel = Node::find(FindSymbol("controlsMenu"));
        EXPECT_NE(panel, nullptr);
        return panel;
    }
};

// A case in a level as it starts: its player's bird, null with a failure.
class InLevel : public KeysCase, public ::testing::WithParamInterface<const char*> {
protected:
    Node* playIn(const char* level)
    {
        startInLevel(level);
        EXPECT_EQ(stateName(), levelState(level));
        frames(2);
        Node* player = bird();
        EXPECT_NE(player, nullptr);
        return player;
    }
};

class KeysOfPlay : public InLevel {};

// The SFML keys of play: every letter and digit (the debug keys' places),
// and each key the bird's bindings or the pad emulator read, Escape and P
// aside. Every bound key must have an SFML key that gives it.
std::vector<sf::Keyboard::Key> keysOfPlay(const Input& input)
{
    std::set<Key::Code> bound;
    for (int action = 0; action < Input::ActionCount; ++action)
        bound.insert(input.key(Input::Action(action)));
    for (const auto& [key, button] : Singleton<GamePadEmulator>::instance()->keys())
        bound.insert(key);
    std::vector<sf::Keyboard::Key> keys;
    for (int sfml = 0; sfml < Internal::EventSource::SfmlKeyCount; ++sfml) {
        const Key::Code code = Internal::EventSource::engineKey(sfml);
        const bool letterOrDigit = sfml <= sf::Keyboard::Num9;
        if (letterOrDigit || bound.count(code)) {
            bound.erase(code);
            if (code != Key::ESCAPE && code != Key::P)
                keys.push_back(sf::Keyboard::Key(sfml));
        }
    }
    for (Key::Code missed : bound)
        ADD_FAILURE() << "no window key gives the bound key " << keyName(missed);
    return keys;
}

} // namespace

TEST_P(KeysOfPlay, NoKeyButEscapeAndTheHudsPOpensTheMenuAndThePauseShowsTheBandWhilePaused)
{
    const char* level = GetParam();
    Node* player = playIn(level);
    ASSERT_FALSE(HasFailure());
    const Input* bindings = player->getComponent<Input>();
    ASSERT_NE(bindings, nullptr);
    auto* animator = player->getComponent<KorrinGames::BirdAnimator>();
    ASSERT_NE(animator, nullptr);
    SpriteRenderer* hudBand = band();
    ASSERT_NE(hudBand, nullptr);

    // B sets the hazards' barrel off only with cheats (its timer is 8 s away
    // yet): its yard hears "blast" as it goes off.
    YardEars blasts;
    if (Node* yard = Node::find(FindSymbol("impactsYard")))
        blasts.listen(yard, "blast");
    else
        EXPECT_STRNE(level, "hazards") << "the hazards have a barrel";

    const std::vector<sf::Keyboard::Key> keys = keysOfPlay(*bindings);
    ASSERT_GT(keys.size(), 36u);
    for (sf::Keyboard::Key key : keys) {
        hold({key});
        frame();
        const char* name = keyName(Internal::EventSource::engineKey(key));
        ASSERT_FALSE(paused()) << name << " paused the game";
        ASSERT_EQ(menuState(), "connectingState") << name;
        ASSERT_FALSE(hudBand->visible()) << name << " showed the band";
    }
    hold({});
    frame();
    // The pad's buttons, Start aside (Escape is its key).
    for (int button = 0; button < int(Joy::None); ++button) {
        if (button == Joy::Start)
            continue;
        input()->setGamepadButton(0, Joy::Button(button), true);
        frame();
        ASSERT_FALSE(paused()) << "pad button " << button << " pressed";
        ASSERT_EQ(menuState(), "connectingState") << "pad button " << button << " pressed";
        // A release has its frame too: what acts on it acts there.
        input()->setGamepadButton(0, Joy::Button(button), false);
        frame();
        ASSERT_FALSE(paused()) << "pad button " << button << " let go";
        ASSERT_EQ(menuState(), "connectingState") << "pad button " << button << " let go";
    }
    EXPECT_EQ(animator->skinPrefix(), "") << "the debug keys work only with cheats";
    EXPECT_EQ(blasts.count("blast"), 0) << "B set the hazards' barrel off without cheats";

    // Escape, and P (the HUD's pause button), pause under the main menu and resume.
    for (sf::Keyboard::Key pause : {sf::Keyboard::Escape, sf::Keyboard::P}) {
        tap(pause);
        EXPECT_TRUE(paused());
        EXPECT_EQ(menuState(), "mainMenu");
        EXPECT_TRUE(hudBand->visible());
        tap(pause);
        EXPECT_FALSE(paused());
        EXPECT_EQ(menuState(), "connectingState");
        EXPECT_FALSE(hudBand->visible());
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, KeysOfPlay, ::testing::ValuesIn(keyLevels),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

namespace {

// A case that changes the configuration takes its entries out again.
class KeysWithOptions : public KeysCase {
protected:
    void TearDown() override
    {
        ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
        config->removeValue("cheatsEnabled", "game");
        config->removeValue("fold", "keyconfig");
        LevelPlay::TearDown();
    }
};

std::string label(Node* panel, const std::string& name)
{
    Node* node = panel->getChildByPath(("key_buttons." + name).c_str());
    LocalizedLabel* text = node ? node->getComponent<LocalizedLabel>() : nullptr;
    return text ? text->text() : "(no label " + name + ")";
}

} // namespace

TEST_F(KeysWithOptions, TheDebugKeysIceAndGildTheBirdWithCheatsOn)
{
    Singleton<ConfigurationManager>::instance()->setValue("cheatsEnabled", true, "game");
    startInLevel("meadow");
    frames(2);
    ASSERT_NE(bird(), nullptr);
    auto* animator = bird()->getComponent<KorrinGames::BirdAnimator>();
    ASSERT_NE(animator, nullptr);
    tap(sf::Keyboard::I);
    EXPECT_EQ(animator->skinPrefix(), "ice");
    tap(sf::Keyboard::G);
    EXPECT_EQ(animator->skinPrefix(), "gold");
    EXPECT_FALSE(paused());
}

// With cheats on, B sets the hazards' barrel off at once, long before its
// timer (8 s).
TEST_F(KeysWithOptions, TheBarrelKeySetsTheHazardsBarrelOffWithCheatsOn)
{
    Singleton<ConfigurationManager>::instance()->setValue("cheatsEnabled", true, "game");
    startInLevel("hazards");
    frames(2);
    Node* yard = Node::find(FindSymbol("impactsYard"));
    ASSERT_NE(yard, nullptr);
    YardEars blasts;
    blasts.listen(yard, "blast");
    tap(sf::Keyboard::B);
    EXPECT_EQ(blasts.count("blast"), 1);
    EXPECT_FALSE(paused());
}

TEST_F(KeysWithOptions, TheControlsMenuListsEveryActionsKeyAndPadButtonAndFollowsARemappedKey)
{
    Singleton<ConfigurationManager>::instance()->setValue("fold", std::string("F"), "keyconfig");
    startInLevel("meadow");
    frames(2);
    ASSERT_NE(bird(), nullptr);
    const Input* input = bird()->getComponent<Input>();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->key(Input::Fold), Key::F) << "the bird reads the remapped key";

    Node* panel = openControls();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(panel->active());

    const struct {
        const char* action;
        const char* key;
        const char* pad;
    } rows[] = {
        {"flap", "SPACE", "Cross"}, {"fold", "F", "L1"},          {"grab", "Q", "R1"},
        {"dispense", "W", "Square"}, {"attract", "S", "Circle"}, {"pause", "ESCAPE", "Start"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(label(panel, std::string("key_") + row.action), row.key) << row.action;
        EXPECT_EQ(label(panel, std::string("joy_") + row.action), row.pad) << row.action;
        Node* caption = panel->getChildByPath((std::string("captions.") + row.action).c_str());
        EXPECT_NE(caption, nullptr) << row.action;
    }
    // Nothing on the panel is left unfilled.
    Node* buttons = panel->getChild(Symbolize("key_buttons"), false);
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->children().size(), 2 * std::size(rows));
    for (Node* child : buttons->children())
        EXPECT_NE(child->getComponent<LocalizedLabel>()->text(), "?") << child->name().c_str();

    // The game resumed under the open panel (as Ctrl+P does): the "paused"
    // band goes with the pause, not with the menu.
    SpriteRenderer* hudBand = band();
    ASSERT_NE(hudBand, nullptr);
    EXPECT_TRUE(hudBand->visible());
    Singleton<Korrin>::instance()->setPaused(false);
    frame();
    EXPECT_EQ(menuState(), "controlsMenu");
    EXPECT_FALSE(hudBand->visible());
}

namespace {

// What the bird's pilot holds: its fold and grab flags.
struct PilotHolds {
    bool fold = false;
    bool grab = false;
    bool operator==(const PilotHolds& other) const { return fold == other.fold && grab == other.grab; }
};

std::ostream& operator<<(std::ostream& os, const PilotHolds& held)
{
    return os << (held.fold ? "folding" : "not folding") << ", " << (held.grab ? "grabbing" : "not grabbing");
}

struct KeyCase {
    const char* name;
    // Each step: the keys held from the next frame on, then frames played.
    std::vector<std::pair<std::vector<sf::Keyboard::Key>, int>> steps;
    PilotHolds expected;
};

const KeyCase keyCases[] = {
    {"E", {{{sf::Keyboard::E}, 3}}, {true, false}},
    {"Q", {{{sf::Keyboard::Q}, 3}}, {false, true}},
    // A and D stand in for the pad's shoulders, which count only with a pad.
    {"A", {{{sf::Keyboard::A}, 3}}, {false, false}},
    {"D", {{{sf::Keyboard::D}, 3}}, {false, false}},
    {"EAndQTogether", {{{sf::Keyboard::E, sf::Keyboard::Q}, 3}}, {true, true}},
    {"EThenQ", {{{sf::Keyboard::E}, 3}, {{sf::Keyboard::E, sf::Keyboard::Q}, 3}}, {true, true}},
    {"QThenE", {{{sf::Keyboard::Q}, 3}, {{sf::Keyboard::Q, sf::Keyboard::E}, 3}}, {true, true}},
    {"EThenLetGo", {{{sf::Keyboard::E}, 3}, {{}, 3}}, {false, false}},
    {"AAndDWithE", {{{sf::Keyboard::A, sf::Keyboard::D}, 3}, {{sf::Keyboard::A, sf::Keyboard::D, sf::Keyboard::E}, 3}},
     {true, false}},
};

class SameKeys : public InLevel {};

} // namespace

// The pond and the meadow take the same keys: E folds and Q grabs, alone,
// together and one after the other, A and D do nothing without a pad, and
// the CONTROLS panel names E and Q for fold and grab, as the README's table.
TEST_P(SameKeys, EFoldsAndQGrabsAndTheControlsPanelSaysSo)
{
    const char* level = GetParam();
    Node* player = playIn(level);
    ASSERT_FALSE(HasFailure());
    // Frames as a loaded machine gives them: the keys land between ticks.
    frameTimes(unevenFrameTimes(7));
    auto held = [player] {
        PilotHolds h;
        EXPECT_TRUE(player->getPropertyValue("Pilot", "isFolding", &h.fold));
        EXPECT_TRUE(player->getPropertyValue("PilotBase", "isGrabbing", &h.grab));
        return h;
    };
    for (const KeyCase& c : keyCases) {
        for (const auto& [keys, n] : c.steps) {
            hold(keys);
            frames(n);
        }
        EXPECT_EQ(held(), c.expected) << c.name << " in the " << level;
        hold({});
        frames(3);
        EXPECT_EQ(held(), PilotHolds{}) << "let go after " << c.name << " in the " << level;
    }

    Node* panel = openControls();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(label(panel, "key_fold"), "E") << level;
    EXPECT_EQ(label(panel, "key_grab"), "Q") << level;
}

INSTANTIATE_TEST_SUITE_P(Levels, SameKeys, ::testing::Values("meadow", "pond"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
