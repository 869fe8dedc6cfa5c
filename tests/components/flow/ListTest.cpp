// List menus built from XML: layout, highlight moves, selection, locks,
// keys and pad buttons through the input signals, and slider options.
#include "components/rendering/RenderingTest.h"

#include "components/flow/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "actions/ActionManager.h"
#include "common/InputTestSupport.h"
#include "gamepad/GamePadHandler.h"
#include "gamepad/Gamepad.h"
#include "input/GamePadEmulator.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace KRN;

namespace {

// Loads list menus from XML and drives them through the input signals for keys, pad buttons and
// the mouse, with frame() supplying the polling and the real time between them. menu() connects
// recorders to the events of the root and the list node; they append to the shared list heard,
// which take() returns and empties. Tests that need input first send "activate" to the root and
// let 0.25 seconds pass, because the list waits that out before it follows input. ListPointerTest
// adds a camera and sprites to click on. The helpers work on the menu loaded last.
class ListMenuTest : public KRN::Test::FontRenderingTest {
protected:
    void SetUp() override
    {
        FontRenderingTest::SetUp();
        Singleton<ActionManager>::instance()->init();
    }
    void TearDown() override
    {
        Singleton<ActionManager>::instance()->killAll();
        // frame() leaves its length in the shared clock, and the next test should start without
        // it.
        Singleton<GameClock>::instance()->setRealDt(0.0);
        RenderingTest::TearDown();
        // The connections go while recorders still owns the objects they point to.
        Singleton<EventManager>::instance()->clear();
    }

    // A menu root "menu<k>" whose child "group" holds a 100 x 100 box, the
    // list node and one option per entry of `options` (its attributes).
    List* menu(const std::string& listAttributes, const std::vector<std::string>& options)
    {
        std::string xml = "<node name=\"menu" + std::to_string(++made) + "\"" + rootAttributes +
                          "><node name=\"group\"><SpriteRenderer size=\"100 100\"/>"
                          "<node name=\"list\"><List " + listAttributes + "/></node>";
        for (size_t i = 0; i < options.size(); ++i)
            xml += "<node name=\"o" + std::to_string(i) + "\">" + options[i] + "</node>";
        xml += "</node></node>";
        root = load(xml.c_str());
        if (!root)
            return nullptr;
        // Connected only now, so nothing that the list sends during load() is recorded.
        for (const char* name : {"highlighted", "selected", "unselected"})
            listen(root, name);
        Node* listNode = root->getChildByPath("group.list");
        listen(listNode, "sliderL");
        listen(listNode, "sliderR");
        return listNode ? listNode->getComponent<List>() : nullptr;
    }
    static std::vector<std::string> plain(int count)
    {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back("<ListOption id=\"" + std::to_string(i) + "\"/>");
        return out;
    }

    // Records "<name>" (and "highlighted <id>") for events on node.
    void listen(Node* node, const char* name)
    {
        struct Recorder {
            std::vector<std::string>* sink;
            std::string name;
            void on(void* payload)
            {
                // Only for "highlighted" is the payload read, as a pointer to the id. The other
                // events may carry something else or null, so the name is tested before the cast.
                sink->push_back(name == "highlighted" ? name + " " + std::to_string(*static_cast<int*>(payload))
                                                      : name);
            }
        };
        auto recorder = std::make_shared<Recorder>(Recorder{&heard, name});
        recorders.push_back(recorder);
        Event* e = Singleton<EventManager>::instance()->getEvent(node, name);
        e->connectMethod<Recorder, &Recorder::on>(recorder.get());
    }

    // One frame of the list's polling after `seconds` of real time, and the actions.
    static void frame(float seconds)
    {
        // The length is set before the update, since the list takes its real time from the clock.
        // The actions follow with 0 seconds of game time, so only those on real time move.
        Singleton<GameClock>::instance()->setRealDt(seconds);
        ComponentManager::updateComponents(UpdateStage::FrameAnimate);
        Singleton<ActionManager>::instance()->advance(0.0f, seconds);
    }
    static void key(Key::Code code) { InputEvents::OnKeyDown.emit(code, false, false, false); }
    static void pad(unsigned slot, Joy::Button button) { InputEvents::OnGamepadButtonPressed.emit(slot, button); }
    void activate() { Singleton<EventManager>::instance()->emitNodeEvent(root, "activate", nullptr); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    Node* root = nullptr;
    // Put straight after the root's name, so it must begin with a space. Empty here;
    // ListPointerTest sets the layer with it.
    std::string rootAttributes;
    int made = 0;
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<void>> recorders;
};

TEST_F(ListMenuTest, ThreeOptionsAreLaidOutEvenlyAcrossTheBox)
{
    for (const bool horizontal : {false, true}) {
        List* list = menu(horizontal ? "horizontal=\"true\"" : "horizontal=\"false\"", plain(3));
        ASSERT_NE(list, nullptr);
        std::vector<V2f> at;
        // Three options divide the box of 100 into four parts of 25. Across they run from -50 + 25
        // = -25 to the right, and down from 50 - 25 = 25.
        for (int i = 0; i < 3; ++i)
            at.push_back(root->getChildByPath(("group.o" + std::to_string(i)).c_str())->position());
        if (horizontal)
            EXPECT_EQ(at, (std::vector<V2f>{{-25.0f, 0.0f}, {0.0f, 0.0f}, {25.0f, 0.0f}}));
        else
            EXPECT_EQ(at, (std::vector<V2f>{{0.0f, 25.0f}, {0.0f, 0.0f}, {0.0f, -25.0f}}));
        EXPECT_EQ(list->notches, 3u);
    }
}

TEST_F(ListMenuTest, MovesClampOrWrapAtTheEnds)
{
    struct Case {
        bool wrap;
        int from;
        int delta;
        int to;
    };
    // Without wrapping a move of 7 from 0 stops at the last index, 2; with wrapping it lands on 7
    // mod 3 = 1, and -1 from 0 becomes 2.
    const Case cases[] = {{false, 2, 1, 2}, {true, 2, 1, 0}, {true, 0, -1, 2}, {false, 0, -1, 0},
                          {false, 0, 7, 2}, {true, 0, 7, 1}};
    for (const Case& c : cases) {
        List* list = menu(c.wrap ? "wrap=\"true\"" : "", plain(3));
        ASSERT_NE(list, nullptr);
        // The start is written straight into the field, and take() drops what was recorded so far,
        // so the one line checked below is setNotch's own.
        list->activeNotch = c.from;
        take();
        list->setNotch(c.delta);
        EXPECT_EQ(list->activeNotch, c.to) << c.wrap << " " << c.from << " " << c.delta;
        // The event is sent even if the highlight stays where it was, as from 2 by 1 without
        // wrapping.
        EXPECT_EQ(take(), std::vector<std::string>{"highlighted " + std::to_string(c.to)});
        // A move puts the timer 0.2 seconds below zero, the interval that the repeat tests wait
        // out.
        EXPECT_FLOAT_EQ(list->repeatTimer(), -0.2f);
    }
    List* list = menu("", plain(3));
    // An index past the end is clamped as well: 7 becomes 2.
    list->activateNotch(7);
    EXPECT_EQ(list->activeNotch, 2);
}

TEST_F(ListMenuTest, AnEmptyWrappingListHighlightsNothingAndSendsNothing)
{
    List* list = menu("wrap=\"true\"", {});
    ASSERT_NE(list, nullptr);
    take();
    // There is no count to wrap by, so both directions must leave -1, which stands for no
    // highlight, and must not divide by zero.
    list->setNotch(1);
    EXPECT_EQ(list->activeNotch, -1);
    list->setNotch(-1);
    EXPECT_EQ(list->activeNotch, -1);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(list->canSelect());
}

TEST_F(ListMenuTest, ADirectionRepeatsOnlyAfterAThrottleIntervalOfRealTime)
{
    List* list = menu("horizontal=\"false\" playerID=\"0\"", plain(3));
    ASSERT_NE(list, nullptr);
    activate();
    EXPECT_EQ(list->activeNotch, 0);
    frame(0.25f); // the wait after activation is over
    // The press is kept until the next frame polls it.
    pad(0, Joy::DpadDown);
    frame(0.05f);
    EXPECT_EQ(list->activeNotch, 1);
    // Pressed again within the interval: the direction is not lost, but it has to wait for the
    // rest of the 0.2 seconds.
    pad(0, Joy::DpadDown);
    frame(0.1f);
    frame(0.09f);
    EXPECT_EQ(list->activeNotch, 1) << "0.19 s after the move";
    // Now 0.1 + 0.09 + 0.02 = 0.21 seconds have passed. The frame of no length after it gives the
    // list one more poll with the interval over.
    frame(0.02f);
    frame(0.0f);
    EXPECT_EQ(list->activeNotch, 2);
}

// A stick held down through the input manager, not a pending d-pad press:
// it moves at once, then again only each time the throttle interval of real
// time has passed, and a stick back in the dead zone moves nothing.
TEST_F(ListMenuTest, AHeldStickRepeatsItsMoveAfterEachThrottleIntervalOfRealTime)
{
    // Installed before the input manager is initialised, so that the pads it finds are the fake
    // ones.
    FakeGamepadBackend* pads = FakeGamepadBackend::install();
    InputManager* input = Singleton<InputManager>::instance();
    input->init();
    input->checkGamepads();
    pads->plug("pad", Recorded::pad(654, 20, 6));
    // A plugged pad is not connected at once; after DetectionInterval updates the manager reports
    // it.
    for (unsigned i = 0; i < GamePadHandler::DetectionInterval; ++i)
        input->update(1.0 / 60.0);
    ASSERT_TRUE(input->gamepadConnected(0));
    // Values arrive with one update's event pump and count from the next.
    auto stick = [&](int32_t rawY) {
        pads->value("pad", Joy::Ly, rawY);
        input->update(0.0);
        input->update(0.0);
    };

    // Four options, so the list still has room below index 2. With three, the last check would
    // pass by clamping even if the stick went on moving.
    List* list = menu("horizontal=\"false\" playerID=\"0\"", plain(4));
    ASSERT_NE(list, nullptr);
    activate();
    frame(0.25f);
    stick(32767); // fully down
    // Raw values grow downwards while the manager's y is negative there. The list needs the stick
    // beyond 0.2 for a move.
    ASSERT_LT(input->gamepadStickL(0).y, -0.2f);
    // The first move needs no waiting: a frame of 0.01 seconds is enough.
    frame(0.01f);
    EXPECT_EQ(list->activeNotch, 1);
    frame(0.1f);
    frame(0.09f);
    EXPECT_EQ(list->activeNotch, 1) << "0.19 s after the move";
    frame(0.02f);
    frame(0.0f);
    EXPECT_EQ(list->activeNotch, 2);
    stick(3000); // inside the dead zone
    // Half a second is more than two intervals, so a stick that still counted would have moved the
    // highlight to 3.
    frame(0.5f);
    frame(0.0f);
    EXPECT_EQ(list->activeNotch, 2);

    // The manager is shut down while the fake backend is still set, and only then is the backend
    // taken away. Destroying the singletons keeps the plugged pad from showing up in a later test.
    input->shutdown();
    Gamepad_shutdown();
    Gamepad_setBackend(nullptr);
    Singleton<InputManager>::destroyInstance();
    Singleton<GamePadEmulator>::destroyInstance();
    Singleton<GamePadHandler>::destroyInstance();
}

TEST_F(ListMenuTest, ReturnSelectsOnceForAnyPlayerAndArrowsMoveOnlyForAPlayer)
{
    // No playerID, which means any player: such a list selects by key or pad.
    List* any = menu("horizontal=\"false\"", plain(3));
    ASSERT_NE(any, nullptr);
    activate();
    frame(0.25f);
    take();
    // Both arrive with no frame between them, and the second finds the selection already made, so
    // one event is sent.
    key(Key::RETURN);
    pad(0, Joy::Cross); // the keyboard's pad 0
    EXPECT_EQ(take(), std::vector<std::string>{"selected"});
    // With the selection gone, it cannot be what keeps the highlight at 0 after the arrow key.
    any->unselectNotch();
    key(Key::DOWN);
    frame(0.01f);
    EXPECT_EQ(any->activeNotch, 0) << "without a player the direction is only recorded";

    List* player = menu("horizontal=\"false\" playerID=\"0\"", plain(3));
    activate();
    frame(0.25f);
    // With playerID 0 the arrow keys move the highlight, as that pad's d-pad would.
    key(Key::DOWN);
    frame(0.01f);
    EXPECT_EQ(player->activeNotch, 1);
    take();
    key(Key::RETURN);
    EXPECT_TRUE(take().empty()) << "keys select only for any player";
    pad(0, Joy::Cross);
    EXPECT_EQ(take(), std::vector<std::string>{"selected"});
}

TEST_F(ListMenuTest, ASecondSelectionWithinHalfASecondIsIgnored)
{
    List* list = menu("", plain(2));
    ASSERT_NE(list, nullptr);
    list->selectNotch();
    // Takes the selection itself away as a reason, so only the half second is left to make
    // canSelect() false.
    list->unselectNotch();
    EXPECT_FALSE(list->canSelect());
    frame(0.4f);
    EXPECT_FALSE(list->canSelect());
    // 0.4 + 0.11 = 0.51 seconds, and then once more a frame of no length.
    frame(0.11f);
    frame(0.0f);
    EXPECT_TRUE(list->canSelect());
}

TEST_F(ListMenuTest, CloseOnSelectedSendsSelectedThenUnselectedAndReleasesTheInput)
{
    List* list = menu("closeOnSelected=\"true\"", plain(2));
    ASSERT_NE(list, nullptr);
    activate();
    EXPECT_TRUE(list->inputConnected());
    take();
    list->selectNotch();
    EXPECT_EQ(take(), (std::vector<std::string>{"selected", "unselected"}));
    EXPECT_FALSE(list->inputConnected());
    // Index 0 was selected; closing disables the option that was not chosen too.
    EXPECT_FALSE(list->options()[1]->enabled());
}

TEST_F(ListMenuTest, CommaSeparatedSliderValuesAreTrimmedAndEmptyOnesDropped)
{
    List* list = menu("", {"<ListOption id=\"0\" isSlider=\"true\"/><LocalizedLabel font=\"layout\" "
                           "text=\" low,  mid ,high ,,\"/>"});
    ASSERT_NE(list, nullptr);
    ListOption* option = list->options().at(0);
    // The commas at the end make two empty entries, which leave no value behind.
    EXPECT_EQ(option->values(), (std::vector<std::string>{"low", "mid", "high"}));
    // The label shows the first value in place of the whole attribute.
    EXPECT_EQ(option->label()->text(), "low");
    // The argument is a step, not an index: 0 + 2 = 2 here, while the step of 1 further down would
    // lead past the end and leaves the value at 2.
    list->setSliderValue(2);
    EXPECT_EQ(option->sliderValue(), 2);
    EXPECT_EQ(option->label()->text(), "high");
    take();
    frame(0.5f); // the option's nudge is over
    list->setSliderValue(1);
    EXPECT_EQ(option->sliderValue(), 2);
    // The event tells of the step to the right, although the value could not change.
    EXPECT_EQ(take(), std::vector<std::string>{"sliderR"}) << "the list's event only";
}

TEST_F(ListMenuTest, ASliderIsNotSelectableWhenTheListSaysSo)
{
    List* list = menu("selectable=\"false\"", {"<ListOption id=\"0\" isSlider=\"true\"/><LocalizedLabel "
                                               "font=\"layout\" text=\"a,b\"/>"});
    ASSERT_NE(list, nullptr);
    take();
    // The highlighted option is a slider, and the list's selectable="false" stops the selection
    // before any event is sent.
    list->selectNotch();
    EXPECT_FALSE(list->hasSelection());
    EXPECT_TRUE(take().empty());
}

// The pointer over a column of three 10 x 10 options on the main layer
// (at y 30, 10 and -10 of the 64 x 64 window's camera) and a slider with its
// arrows below them (at y -30).
class ListPointerTest : public ListMenuTest {
protected:
    void SetUp() override
    {
        ListMenuTest::SetUp();
        camera = loadCameras();
        ASSERT_NE(camera, nullptr);
        ASSERT_TRUE(camera->shouldDrawLayer(Layer::Main));
        // Set before column() loads anything: the options must lie on a layer that the camera
        // draws, as checked above.
        rootAttributes = " layer=\"main\"";
    }
    void TearDown() override
    {
        // A test may leave the editor active, and this state is shared, so it is switched off for
        // the tests that follow.
        the<EditMode>()->setEditorActive(false);
        ListMenuTest::TearDown();
    }
    List* column()
    {
        std::vector<std::string> options;
        // With the slider there are four options, so the box of 100 is cut into steps of 100 / 5 =
        // 20, from 50 - 20 = 30 down to -30.
        for (int i = 0; i < 3; ++i)
            options.push_back("<SpriteRenderer size=\"10 10\"/><ListOption id=\"" + std::to_string(i) + "\"/>");
        options.push_back("<SpriteRenderer size=\"10 10\"/><ListOption id=\"3\" isSlider=\"true\"/>"
                          "<LocalizedLabel font=\"layout\" text=\"a,b,c\"/>"
                          "<node name=\"left\"><SpriteRenderer size=\"6 6\"/></node>"
                          "<node name=\"right\"><SpriteRenderer size=\"6 6\"/></node>");
        return menu("horizontal=\"false\" playerID=\"0\"", options);
    }
    // The window pixel over a node's centre.
    V2u pixelOf(const char* path) const
    {
        const V2f p = camera->worldToScreen(root->getChildByPath(path)->worldPosition());
        // The mouse signals carry whole pixels, so the position is rounded, not cut off. The node
        // has to be inside the window, because a negative coordinate has no unsigned value.
        return V2u(unsigned(std::lround(p.x)), unsigned(std::lround(p.y)));
    }
    static void down(V2u at) { InputEvents::OnMouseDown.emit(at.x, at.y, Mouse::Left); }
    static void up(V2u at) { InputEvents::OnMouseUp.emit(at.x, at.y, Mouse::Left); }

    Camera2D* camera = nullptr;
};

TEST_F(ListPointerTest, AClickOnAnOptionHighlightsItAndSelectsItOnTheRelease)
{
    for (const char* option : {"group.o0", "group.o1", "group.o2"}) {
        List* list = column();
        ASSERT_NE(list, nullptr);
        activate();
        frame(0.25f);
        take();
        const V2u at = pixelOf(option);
        down(at);
        // The digit is the eighth character of the path, so "group.o1" gives 1. This holds for
        // single digits only.
        const int32_t id = option[7] - '0';
        EXPECT_EQ(list->activeNotch, id) << option;
        EXPECT_FALSE(list->hasSelection()) << "a press only highlights";
        up(at);
        EXPECT_TRUE(list->hasSelection()) << option;
        EXPECT_EQ(list->selectedNotch(), id);
        const std::vector<std::string> heard = take();
        ASSERT_FALSE(heard.empty());
        // The press may have recorded a highlight before this, so only the last line is compared.
        EXPECT_EQ(heard.back(), "selected");
    }
}

TEST_F(ListPointerTest, AReleaseElsewhereOrBeforeTheListTakesInputSelectsNothing)
{
    List* list = column();
    ASSERT_NE(list, nullptr);
    const V2u first = pixelOf("group.o1");
    // No "activate" has been sent yet, so the whole click has to pass without effect.
    down(first);
    up(first);
    EXPECT_EQ(list->activeNotch, 0) << "the list has not been activated";
    EXPECT_FALSE(list->hasSelection());

    activate();
    frame(0.25f);
    down(pixelOf("group.o2"));
    EXPECT_EQ(list->activeNotch, 2);
    up(pixelOf("group.o0"));
    EXPECT_FALSE(list->hasSelection()) << "released over another option";
    // The release over the other option has used up the press, so coming back to the pressed
    // option selects nothing.
    up(pixelOf("group.o2"));
    EXPECT_FALSE(list->hasSelection()) << "a release without its press";
    down(V2u(2, 2));
    up(V2u(2, 2));
    EXPECT_FALSE(list->hasSelection()) << "between the options";

    the<EditMode>()->setEditorActive(true);
    // The click is aimed at option 1, so the highlight staying at 2 shows that the list did not
    // see it.
    down(first);
    up(first);
    EXPECT_EQ(list->activeNotch, 2) << "the editor takes the pointer";
    EXPECT_FALSE(list->hasSelection());
}

TEST_F(ListPointerTest, APressOnASlidersArrowStepsItsValueAsTheSideKeysDo)
{
    List* list = column();
    ASSERT_NE(list, nullptr);
    activate();
    frame(0.25f);
    ListOption* slider = list->options().at(3);
    ASSERT_EQ(slider->values().size(), 3u);
    // The slider has to be highlighted first, since it shows its arrows only then.
    list->activateNotch(3);
    frame(0.5f);
    take();
    down(pixelOf("group.o3.right"));
    up(pixelOf("group.o3.right"));
    EXPECT_EQ(slider->sliderValue(), 1);
    EXPECT_FALSE(list->hasSelection()) << "an arrow steps, it does not choose";
    // Each step gets half a second to finish before the next press.
    frame(0.5f);
    // Steps without any release, so an arrow acts on the press. The value goes 1, 2 and, with the
    // left arrow, back to 1.
    down(pixelOf("group.o3.right"));
    frame(0.5f);
    down(pixelOf("group.o3.left"));
    EXPECT_EQ(slider->sliderValue(), 1);
    EXPECT_EQ(take(), (std::vector<std::string>{"sliderR", "sliderR", "sliderL"}));

    // Highlighted elsewhere, the slider shows no arrows: a press on it
    // highlights it and steps nothing.
    list->activateNotch(0);
    frame(0.5f);
    take();
    down(pixelOf("group.o3"));
    EXPECT_EQ(list->activeNotch, 3);
    // The value is the 1 left by the steps above.
    EXPECT_EQ(slider->sliderValue(), 1);
    EXPECT_EQ(take(), std::vector<std::string>{"highlighted 3"});
}

} // namespace
