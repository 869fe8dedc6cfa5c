// Buttons: clicks around their node's box through the touch camera, keys and
// pad buttons through the input signals, and where their events go.
#include "components/rendering/RenderingTest.h"

#include "components/ui/Button.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// A test loads nodes with button(), calls start(), emits input signals and compares what take()
// returns. Each listener adds one line of the form "node.event payload" to heard.
class ButtonTest : public KRN::Test::CameraRenderingTest {
protected:
    void SetUp() override
    {
        CameraRenderingTest::SetUp();
        // One design pixel per world unit, as the 64 x 64 window.
        camera->setDesignResolution(V2f(64.0f, 64.0f));
        // Nodes made by button() are loaded in this state, until start() moves the scene on.
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    }
    // Takes the scene through the rest of its start. Each state is set before its matching init
    // stage is sent out, and the loaded stage comes before the started one. Until this has run,
    // buttons react to no input.
    static void start()
    {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        NodeManager::callInit(InitStage::SceneLoaded);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
        NodeManager::callInit(InitStage::LevelStarted);
    }
    void TearDown() override
    {
        // The editor flag, the input manager and the clock are shared by all tests, so what one
        // test changed is put back here.
        the<EditMode>()->setEditorActive(false);
        Singleton<InputManager>::destroyInstance();
        the<GameClock>()->setRealTime(0.0);
        CameraRenderingTest::TearDown();
        // The connections hold raw pointers to the objects in ears. They are dropped here, while
        // the fixture and its ears still exist.
        Singleton<EventManager>::instance()->clear();
    }

    // A button node on the main layer with a 2 x 2 sprite, at a position,
    // listened to on its own node and on its root.
    Button* button(const std::string& name, V2f at, const std::string& attributes, float scale = 1.0f)
    {
        // The sprite gives the node its box: 2 x 2 around the position, so each edge lies one unit
        // from it, times the scale.
        const std::string xml = "<node name=\"" + name + "\" layer=\"main\" position=\"" + std::to_string(at.x) + " " +
                                std::to_string(at.y) + "\" scale=\"" + std::to_string(scale) + " " +
                                std::to_string(scale) + "\"><SpriteRenderer size=\"2 2\"/><Button " + attributes +
                                "/></node>";
        Node* node = load(xml.c_str());
        if (!node)
            return nullptr;
        // "down" and "up" are listened to as well, so that a button whose event was renamed is
        // heard under the new name.
        for (const char* event : {"pressed", "released", "down", "up"})
            hear(node, event);
        return node->getComponent<Button>();
    }
    // Connects a listener that notes the event's name and, if there is a payload, the name of the
    // node it points to. Payloads are cast to Node without a check, so this fits just those events
    // that carry a node or null.
    void hear(Node* node, const char* event)
    {
        struct Ear {
            std::vector<std::string>* heard;
            std::string line;
            void on(void* payload)
            {
                heard->push_back(line + (payload ? " " + std::string(static_cast<Node*>(payload)->name().c_str()) : ""));
            }
        };
        auto ear = std::make_shared<Ear>(Ear{&heard, std::string(node->name().c_str()) + "." + event});
        // The event keeps the bare pointer passed to connectMethod, so the listener needs an owner
        // that outlives the connection. shared_ptr<void> still deletes it as an Ear.
        ears.push_back(ear);
        Singleton<EventManager>::instance()->getEvent(node, event)->connectMethod<Ear, &Ear::on>(ear.get());
    }
    // The window pixel over the camera's centre, and the world point under it.
    static constexpr unsigned PixelX = 32;
    static constexpr unsigned PixelY = 32;
    // Goes through the camera, so it needs a loaded camera with its design resolution already set.
    V2f clickPoint() const { return camera->designToWorld(V2f(float(PixelX), float(PixelY))); }
    // Swapping empties the record, so each call returns just the lines heard since the last one.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }

    std::vector<std::string> heard;
    std::vector<std::shared_ptr<void>> ears;
};

using Lines = std::vector<std::string>;

TEST_F(ButtonTest, AClickHitsUpToFiveUnitsOutsideTheBoxInTheUnitsOfTheTest)
{
    ASSERT_TRUE(camera->shouldDrawLayer(Layer::Main));
    const V2f click = clickPoint();
    // Right edges 5 and 5.1 units left of the click; the scaled one's edge
    // 9.9 world units away, 4.95 of its own.
    button("five", click - V2f(6.0f, 0.0f), "rootEvents=\"false\"");
    button("farther", click - V2f(6.1f, 0.0f), "rootEvents=\"false\"");
    // Scale 2 makes the half width 2, so the edge is 11.9 - 2 = 9.9 world units away. Measured in
    // the node's own units, the default, this is 9.9 / 2 = 4.95 and within reach.
    button("scaledLocal", click - V2f(11.9f, 0.0f), "rootEvents=\"false\"", 2.0f);
    // The same place and scale, but measured in world units: 9.9 is more than 5, so this one
    // misses.
    button("scaledWorld", click - V2f(11.9f, 0.0f), "rootEvents=\"false\" local=\"false\"", 2.0f);
    // The reach holds upwards too: the lower edge is 6 - 1 = 5 units above the click. The renamed
    // event replaces "pressed" for this button.
    button("above", click + V2f(0.0f, 6.0f), "rootEvents=\"false\" pressedEvent=\"down\"");
    start();
    InputEvents::OnMouseDown.emit(PixelX, PixelY, Mouse::Left);
    Lines hits = take();
    // Sorted because the order in which the buttons answer one click is not part of what is
    // tested.
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (Lines{"above.down above", "five.pressed five", "scaledLocal.pressed scaledLocal"}));
}

TEST_F(ButtonTest, EveryMouseButtonCountsAndAReleaseNeedsNoPressBeforeIt)
{
    button("b", clickPoint(), "rootEvents=\"false\"");
    start();
    InputEvents::OnMouseDown.emit(PixelX, PixelY, Mouse::Right);
    // A release of a button that was never pressed still counts as released.
    InputEvents::OnMouseUp.emit(PixelX, PixelY, Mouse::Middle);
    // Twenty units to the right is 19 outside the box, beyond the reach of 5, so nothing is added.
    InputEvents::OnMouseUp.emit(PixelX + 20, PixelY, Mouse::Left);
    InputEvents::OnTouchBegan.emit(PixelX, PixelY, 0);
    // A touch that begins counts as a press; its movement adds no line.
    InputEvents::OnTouchMoved.emit(PixelX, PixelY, 0);
    EXPECT_EQ(take(), (Lines{"b.pressed b", "b.released b", "b.pressed b"}));
}

TEST_F(ButtonTest, NothingIsHeardBeforeTheLevelStarts)
{
    // The key goes into the XML as its number.
    button("b", clickPoint(), "rootEvents=\"false\" key=\"" + std::to_string(int(Key::A)) + "\"");
    InputEvents::OnMouseDown.emit(PixelX, PixelY, Mouse::Left);
    InputEvents::OnKeyDown.emit(Key::A, false, false, false);
    EXPECT_TRUE(take().empty());
    start();
    // The button is bound to the bare key, and the modifier flags set here do not keep it from
    // being pressed.
    InputEvents::OnKeyDown.emit(Key::A, true, true, false);
    EXPECT_EQ(take(), (Lines{"b.pressed b"})) << "any modifiers";
}

TEST_F(ButtonTest, WhileTheEditorIsShownOnlyKeysAndPadButtonsWork)
{
    button("b", clickPoint(),
           "rootEvents=\"false\" key=\"" + std::to_string(int(Key::A)) + "\" button=\"" +
               std::to_string(int(Joy::Cross)) + "\"");
    start();
    the<EditMode>()->setEditorActive(true);
    InputEvents::OnMouseDown.emit(PixelX, PixelY, Mouse::Left);
    InputEvents::OnKeyDown.emit(Key::A, false, false, false);
    // The mouse click adds nothing; the two expected presses come from the key and from this pad
    // button. The first argument is 3 here and 0 in other tests, and the button answers to both.
    InputEvents::OnGamepadButtonPressed.emit(3, Joy::Cross);
    EXPECT_EQ(take(), (Lines{"b.pressed b", "b.pressed b"}));
}

TEST_F(ButtonTest, AHeldKeySendsOnePressAndItsRelease)
{
    button("b", clickPoint(), "rootEvents=\"false\" key=\"" + std::to_string(int(Key::A)) + "\"");
    start();
    // Repeats of a held key come as key presses after the one key down.
    InputEvents::OnKeyDown.emit(Key::A, false, false, false);
    // Repeats must not become further presses, so two of them between down and up leave one press
    // and one release. The later key B is bound to nothing here.
    InputEvents::OnKeyPressed.emit(Key::A, false, false, false);
    InputEvents::OnKeyPressed.emit(Key::A, false, false, false);
    InputEvents::OnKeyUp.emit(Key::A, false, false, false);
    InputEvents::OnKeyDown.emit(Key::B, false, false, false);
    EXPECT_EQ(take(), (Lines{"b.pressed b", "b.released b"}));
}

TEST_F(ButtonTest, APadReleaseCountsOnlyAfterAHoldOfMoreThanATenthAndLessThanThreeSeconds)
{
    button("b", clickPoint(), "rootEvents=\"false\" button=\"" + std::to_string(int(Joy::Cross)) + "\"");
    start();
    InputManager* input = Singleton<InputManager>::instance();
    input->setThrottled(false);
    struct Hold {
        double releasedAt;
        Lines heard;
    };
    // With the press at 0.25 the holds last about 0.1, 1 and 3 seconds. The middle one alone lies
    // inside both limits, so it alone gives a release; the press is heard each time.
    const Hold holds[] = {
        {0.35, {"b.pressed b"}},
        {1.25, {"b.pressed b", "b.released b"}},
        {3.25, {"b.pressed b"}},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.releasedAt);
        // The clock is set back before each press, since the hold is measured from the real time
        // at which the press arrives.
        the<GameClock>()->setRealTime(0.25);
        input->setGamepadButton(0, Joy::Cross, true);
        the<GameClock>()->setRealTime(hold.releasedAt);
        input->setGamepadButton(0, Joy::Cross, false);
        EXPECT_EQ(take(), hold.heard);
    }
}

TEST_F(ButtonTest, TheDefaultPadButtonMatchesNothingNotEvenUnknownButtons)
{
    button("unbound", clickPoint(), "rootEvents=\"false\"");
    // Binding to button 0 shows that 0 is an ordinary button and not the unset value: if it were
    // the default, "unbound" would answer the last signal as well.
    button("bound", clickPoint() + V2f(20.0f, 0.0f), "rootEvents=\"false\" button=\"0\"");
    start();
    InputEvents::OnGamepadButtonPressed.emit(0, Joy::None);
    InputEvents::OnGamepadButtonReleasedWithDuration.emit(0, Joy::None);
    InputEvents::OnGamepadButtonPressed.emit(0, Joy::Button(0));
    EXPECT_EQ(take(), (Lines{"bound.pressed bound"}));
}

TEST_F(ButtonTest, AnInactiveButtonIgnoresEverything)
{
    Button* b = button("b", clickPoint(),
                       "rootEvents=\"false\" key=\"" + std::to_string(int(Key::A)) + "\" button=\"" +
                           std::to_string(int(Joy::Cross)) + "\"");
    start();
    // Deactivated after the start, when the button would otherwise react. Mouse, key and pad must
    // all be ignored, and the key's release too.
    b->setActive(false);
    InputEvents::OnMouseDown.emit(PixelX, PixelY, Mouse::Left);
    InputEvents::OnKeyDown.emit(Key::A, false, false, false);
    InputEvents::OnKeyUp.emit(Key::A, false, false, false);
    InputEvents::OnGamepadButtonPressed.emit(0, Joy::Cross);
    EXPECT_TRUE(take().empty());
}

TEST_F(ButtonTest, RootEventsGoToTheRootWithTheButtonsNodeAsPayload)
{
    // rootEvents is left out, so this covers the default. The second node has no sprite and no
    // layer, as keys need no box to hit.
    Node* menu = load(("<node name=\"menu\"><node name=\"first\" layer=\"main\"><SpriteRenderer size=\"2 2\"/>"
                       "<Button key=\"" + std::to_string(int(Key::A)) + "\"/></node>"
                       "<node name=\"second\"><Button key=\"" + std::to_string(int(Key::A)) + "\"/></node></node>")
                          .c_str());
    ASSERT_NE(menu, nullptr);
    // Listening on the root alone is enough: both buttons send there, and the payload tells which
    // button's node it was.
    hear(menu, "pressed");
    start();
    InputEvents::OnKeyDown.emit(Key::A, false, false, false);
    Lines heardLines = take();
    std::sort(heardLines.begin(), heardLines.end());
    EXPECT_EQ(heardLines, (Lines{"menu.pressed first", "menu.pressed second"}));
}

} // namespace

TEST_F(ButtonTest, AButtonFindsItsCameraAgainAfterTheCamerasWereReloaded)
{
    button("b", clickPoint(), "rootEvents=\"false\"");
    start();
    manager->unloadCameras();
    // Signals carry window pixels, so a click can be emitted while no camera is loaded.
    InputEvents::OnMouseDown.emit(PixelX, PixelY, Mouse::Left);
    EXPECT_TRUE(take().empty()) << "no camera, no hit";
    manager->loadCameras();
    // The fixture's pointer is fetched again because clickPoint and the resolution below go
    // through it. The button gets no such help and has to look up its camera by itself.
    camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    camera->setDesignResolution(V2f(64.0f, 64.0f));
    InputEvents::OnMouseDown.emit(PixelX, PixelY, Mouse::Left);
    EXPECT_EQ(take(), (Lines{"b.pressed b"}));
}
