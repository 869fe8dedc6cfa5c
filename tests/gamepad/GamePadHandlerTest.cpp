/*
 * Checks how GamePadHandler turns the pads of the gamepad library into numbered slots, logical
 * buttons and axes, and listener calls. The fixture installs a fake backend; tests plug pads and
 * queue raw values on it by name, run frames that pump the library and update the handler, then
 * compare the recorded listener calls and the handler's reads. Slots are handed out at a detection
 * every 30 updates, so a test runs a whole interval after plugging a pad before it looks at the
 * slot. A derived fixture puts an evdev backend in place of the fake and sends Linux input events
 * through the same path. The backend belongs to the library, not to the handler, so each test
 * installs its own and removes it at the end.
 */
#include "gamepad/GamePadHandler.h"

#include "common/FakeGamepadBackend.h"
#include "common/TestSupport.h"
#include "gamepad/Gamepad.h"
#include "platform/os/Logger.h"
#include "platform/window/InputCodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using KRN::GamePadHandler;

namespace {

// The logical numbers (Joy::Button, Joy::Axis) the handler reports.
using namespace KRN::Joy;

// Keeps the listener calls in the order they arrive. Tests clear a vector before a step to see
// just the calls of that step.
struct Recorder : GamePadHandler::Listener {
    struct Press {
        unsigned slot, button;
        bool down;
        // Lets EXPECT_EQ compare whole vectors of presses, so a report too many or in the wrong
        // order fails as surely as a missing one.
        bool operator==(const Press&) const = default;
    };

    void gamepadButtonChanged(unsigned slot, unsigned button, bool down) override
    {
        presses.push_back({slot, button, down});
    }

    void gamepadUnplugged(unsigned slot) override
    {
        unplugged.push_back(slot);
        // Read before the slot is given back below: this shows that the handler still holds the
        // departing device in the slot while it announces the removal.
        deviceDuringUnplug.push_back(handler->deviceOfSlot(slot));
        if (freesSlot)
            handler->unregisterInputID(slot);
    }

    void gamepadAcceleration(unsigned slot, const glm::vec3& value) override
    {
        accelerations.push_back({slot, value});
    }

    // Must point to a live handler before a pad can be unplugged, since gamepadUnplugged calls it
    // without a check.
    GamePadHandler* handler = nullptr;
    // True plays a listener that gives the slot back inside the callback; false leaves that to the
    // handler.
    bool freesSlot = true;
    std::vector<Press> presses;
    std::vector<unsigned> unplugged;
    std::vector<unsigned> deviceDuringUnplug;
    std::vector<std::pair<unsigned, glm::vec3>> accelerations;
};

class GamePadHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The backend has to be in place before the handler starts using the library. Being
        // virtual, this call lets a derived fixture choose the device layer while the rest of the
        // setup stays the same.
        install();
        handler.init();
        for (unsigned i = 0; i < GamePadHandler::NumSlots; ++i)
            handler.registerInputID();
        // The recorder gets its handler before it becomes the listener, so a callback finds the
        // pointer set.
        recorder.handler = &handler;
        handler.setListener(&recorder);
        handler.check();
    }

    // The device layer the library reads.
    virtual void install() { backend = FakeGamepadBackend::install(); }

    void TearDown() override
    {
        // Taken down in the reverse order of the setup: the handler lets go of the library first,
        // then the library shuts down, and last the backend is removed so that the next test does
        // not inherit it.
        handler.shutdown();
        Gamepad_shutdown();
        Gamepad_setBackend(nullptr);
    }

    // One frame of the input layer: the event pump, then the next input update.
    void frame()
    {
        // A value queued before this call has reached the listener and the handler's reads by the
        // end of it; the tests rely on that when they check after a single frame.
        handler.pumpDevices();
        handler.update();
    }

    // Enough frames for the next device detection.
    void detect()
    {
        // A span of one whole interval contains exactly one detection wherever the handler's count
        // stands, so tests need not keep track of earlier frames.
        for (unsigned i = 0; i < GamePadHandler::DetectionInterval; ++i)
            frame();
    }

    // Goes through the device id, because slots and library devices are numbered separately. Gives
    // NoSlot for a pad that is attached but holds no slot.
    unsigned slotOf(const std::string& pad) const { return handler.slotOfDevice(backend->idOf(pad)); }

    // Physical buttons sit at ButtonCookie plus their number, counted from 0; cookies from 0 up
    // are the axes, which tests set with value() directly.
    void press(const std::string& pad, unsigned physical, bool down = true)
    {
        backend->value(pad, Recorded::ButtonCookie + physical, down ? 1 : 0);
    }

    // Owned by the library, not by the fixture. It stays null in LinuxPadTest, so slotOf and press
    // cannot be used there.
    FakeGamepadBackend* backend = nullptr;
    GamePadHandler handler;
    Recorder recorder;
};

TEST_F(GamePadHandlerTest, PadPluggedAfterStartGetsSlotZeroOnThe30thUpdate)
{
    // The log is shared by the tests of the process, so it is started just once, and the length
    // noted below separates this test's output from what was there before.
    if (!logger.started())
        logger.start(true);
    std::string before = KRN::Test::readFile(logger.path());
    // The arguments are product id, number of buttons and number of axes, as the log text checked
    // below shows.
    backend->plug("pad", Recorded::pad(654, 11, 6));
    for (int i = 0; i < 29; ++i)
        frame();
    EXPECT_FALSE(handler.gamepadConnected(0));
    EXPECT_EQ(handler.gamepadCount(), 1u); // matched by the library, no slot yet
    frame();
    EXPECT_TRUE(handler.gamepadConnected(0));
    EXPECT_EQ(slotOf("pad"), 0u);
    EXPECT_EQ(handler.gamepadType(0), 654u);
    EXPECT_EQ(handler.gamepadVendor(0), 0x45eu);
    EXPECT_EQ(handler.devicesAdded(), 1u);

    std::string log = KRN::Test::readFile(logger.path()).substr(before.size());
    std::string id = std::to_string(backend->idOf("pad"));
    EXPECT_NE(log.find("***********************************\n* Controller connected with id " + id +
                       ":\n* Device Name: Recorded pad 654\n* Vendor ID: 1118 (0x45E)\n"
                       "* Product ID: 654 (0x28E)\n* 11 Buttons | 6 Axes\n***********************************\n"),
              std::string::npos)
        << log;

    // A later pad waits for the next detection, 30 updates after the last.
    for (int i = 0; i < 5; ++i)
        frame();
    // The detection came at update 30 and this is after update 35; 24 more frames reach 59, still
    // without a slot, and the next one is update 60.
    backend->plug("late", Recorded::pad(654, 11, 6));
    for (int i = 0; i < 24; ++i)
        frame();
    EXPECT_FALSE(handler.gamepadConnected(1));
    frame();
    EXPECT_EQ(slotOf("late"), 1u);
}

// One expected mapping: pressing the physical button on a pad of this product must be reported as
// the logical one. None stands for a physical button that has no logical meaning.
struct RemapCase {
    uint32_t productID;
    unsigned physical;
    unsigned logical;
};

TEST_F(GamePadHandlerTest, KnownProductsAreRemappedByTheirFamilyTable)
{
    const RemapCase cases[] = {
        {654, 16, Cross},       // Xbox 360 (any product id not in the table)
        {654, 5, DpadUp},       //
        {654, 0, None},         // a physical button without a logical one
        {274, 1, Triangle},     // Saitek Jess: the higher logical number wins over L3
        {274, 5, L2},           // ... and over DpadRight
        {6, 0, Triangle},       // Hama
        {6, 3, Square},         //
        {49688, 1, Cross},      // Logitech Rumblepad 2
        {1476, 12, PS},         //
        {49690, 0, Square},     //
        {616, 14, Cross},       // Sixaxis
        {616, 20, None},        //
    };
    for (const RemapCase& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.productID) + " physical " + std::to_string(c.physical));
        // 24 buttons, whatever the real product has, so that each physical number in the table
        // above, up to 20, exists on the pad.
        backend->plug("pad", Recorded::pad(c.productID, 24, 8));
        detect();
        ASSERT_EQ(slotOf("pad"), 0u);
        recorder.presses.clear();
        press("pad", c.physical);
        frame();
        // One press gives exactly one report. A button without a logical counterpart is still
        // reported, with None as its number, though it cannot be read back as held.
        EXPECT_EQ(recorder.presses, (std::vector<Recorder::Press>{{0, c.logical, true}}));
        if (c.logical != None) {
            EXPECT_TRUE(handler.gamepadButton(0, c.logical));
        }
        press("pad", c.physical, false);
        frame();
        EXPECT_EQ(recorder.presses.back(), (Recorder::Press{0, c.logical, false}));
        // The frame after the unplug frees slot 0; without it the next case would not find its pad
        // there.
        backend->unplug("pad");
        frame();
    }
}

// Pads as Linux reports them, read from device nodes through the evdev layer.
class LinuxPadTest : public GamePadHandlerTest {
protected:
    void install() override
    {
        // The library is shut down before its backend is exchanged, the same order as in TearDown.
        Gamepad_shutdown();
        auto piped = std::make_unique<PipedEvdevBackend>(KRN::Test::makeTempDir("linuxpads"));
        // Taken before the move, which leaves piped empty. The library owns the backend from then
        // on, so this pointer is good until TearDown replaces it.
        evdev = piped.get();
        Gamepad_setBackend(std::move(piped));
    }

    PipedEvdevBackend* evdev = nullptr;
};

// One button as the kernel sends it. A d-pad direction may be a key or one end of a hat axis,
// hence the type and the pressed value: 1 for keys, -1 or 1 for hats. Sending 0 releases a key and
// centres a hat.
struct PhysicalPress {
    uint16_t type;
    uint16_t code;
    int32_t value; // pressed; 0 releases
    unsigned logical;
};

// One raw axis position and what the handler must read for it on the logical axis. Both ends of
// the raw range occur: 255 reads 1 and 0 reads -1 on an 8-bit stick, 32767 and -32768 do so on a
// 16-bit one.
struct PhysicalAxis {
    uint16_t code;
    int32_t value;
    unsigned logical;
    float reads;
};

struct LinuxPad {
    const char* node;
    Gamepad::EvdevCapabilities caps;
    std::vector<PhysicalPress> presses;
    std::vector<PhysicalAxis> axes;
};

// Every button gives the logical button printed on it (in the names of the
// engine's pads), the d-pad included, and sticks and triggers read on their
// logical axes.
TEST_F(LinuxPadTest, RecordedPadsPressTheButtonsPrintedOnThem)
{
    // Event codes differ by pad for the same logical button. The RumblePad's BTN_THUMB is its
    // second button, physical 1, which its table makes Cross; the other three pads reach Cross
    // through BTN_SOUTH, or BTN_A, which is the same code.
    const LinuxPad pads[] = {
        {"event0",
         Recorded::xpadCapabilities(),
         {{EV_KEY, BTN_A, 1, Cross},
          {EV_KEY, BTN_B, 1, Circle},
          {EV_KEY, BTN_X, 1, Square},
          {EV_KEY, BTN_Y, 1, Triangle},
          {EV_KEY, BTN_TL, 1, L1},
          {EV_KEY, BTN_TR, 1, R1},
          {EV_KEY, BTN_SELECT, 1, Select},
          {EV_KEY, BTN_START, 1, Start},
          {EV_KEY, BTN_MODE, 1, PS},
          {EV_KEY, BTN_THUMBL, 1, L3},
          {EV_KEY, BTN_THUMBR, 1, R3},
          {EV_ABS, ABS_HAT0Y, -1, DpadUp},
          {EV_ABS, ABS_HAT0Y, 1, DpadDown},
          {EV_ABS, ABS_HAT0X, -1, DpadLeft},
          {EV_ABS, ABS_HAT0X, 1, DpadRight}},
         {{ABS_X, 32767, Lx, 1.0f},
          {ABS_Y, -32768, Ly, -1.0f},
          {ABS_RX, 32767, Rx, 1.0f},
          {ABS_RY, -32768, Ry, -1.0f},
          {ABS_Z, 255, AxisL2, 1.0f},
          {ABS_RZ, 255, AxisR2, 1.0f}}},
        {"event1",
         Recorded::sixaxisCapabilities(),
         {{EV_KEY, BTN_SOUTH, 1, Cross},
          {EV_KEY, BTN_EAST, 1, Circle},
          {EV_KEY, BTN_NORTH, 1, Triangle},
          {EV_KEY, BTN_WEST, 1, Square},
          {EV_KEY, BTN_TL, 1, L1},
          {EV_KEY, BTN_TR2, 1, R2},
          {EV_KEY, BTN_SELECT, 1, Select},
          {EV_KEY, BTN_START, 1, Start},
          {EV_KEY, BTN_MODE, 1, PS},
          {EV_KEY, BTN_THUMBR, 1, R3},
          {EV_KEY, BTN_DPAD_UP, 1, DpadUp},
          {EV_KEY, BTN_DPAD_LEFT, 1, DpadLeft}},
         {{ABS_X, 255, Lx, 1.0f}, {ABS_RY, 0, Ry, -1.0f}, {ABS_Z, 255, AxisL2, 1.0f}, {ABS_RZ, 255, AxisR2, 1.0f}}},
        {"event2",
         Recorded::dualShock4Capabilities(),
         {{EV_KEY, BTN_SOUTH, 1, Cross},
          {EV_KEY, BTN_EAST, 1, Circle},
          {EV_KEY, BTN_NORTH, 1, Triangle},
          {EV_KEY, BTN_WEST, 1, Square},
          {EV_KEY, BTN_TL2, 1, L2},
          {EV_KEY, BTN_TR, 1, R1},
          {EV_KEY, BTN_SELECT, 1, Select},
          {EV_KEY, BTN_START, 1, Start},
          {EV_KEY, BTN_MODE, 1, PS},
          {EV_KEY, BTN_THUMBL, 1, L3}},
         {{ABS_X, 0, Lx, -1.0f}, {ABS_Y, 255, Ly, 1.0f}, {ABS_RX, 255, Rx, 1.0f}, {ABS_RY, 0, Ry, -1.0f}}},
        {"event3",
         Recorded::rumblepad2Capabilities(),
         {{EV_KEY, BTN_TRIGGER, 1, Square},
          {EV_KEY, BTN_THUMB, 1, Cross},
          {EV_KEY, BTN_THUMB2, 1, Circle},
          {EV_KEY, BTN_TOP, 1, Triangle},
          {EV_KEY, BTN_TOP2, 1, L1},
          {EV_KEY, BTN_BASE, 1, L2},
          {EV_KEY, BTN_BASE3, 1, Select},
          {EV_KEY, BTN_BASE4, 1, Start},
          {EV_KEY, BTN_BASE6, 1, R3}},
         {{ABS_X, 255, Lx, 1.0f}, {ABS_Y, 0, Ly, -1.0f}, {ABS_Z, 255, Rx, 1.0f}, {ABS_RZ, 0, Ry, -1.0f}}},
    };
    for (const LinuxPad& pad : pads)
        evdev->addNode(pad.node, &pad.caps);
    detect();
    // The pads are expected in slots in the order of the array. The product check below makes sure
    // of it before the presses of one pad are compared with those of another.
    for (unsigned slot = 0; slot < 4; ++slot) {
        const LinuxPad& pad = pads[slot];
        SCOPED_TRACE(pad.caps.name);
        ASSERT_TRUE(handler.gamepadConnected(slot));
        ASSERT_EQ(handler.gamepadType(slot), pad.caps.product);
        for (const PhysicalPress& p : pad.presses) {
            SCOPED_TRACE("code " + std::to_string(p.code) + " value " + std::to_string(p.value));
            recorder.presses.clear();
            ASSERT_TRUE(evdev->send(pad.node, p.type, p.code, p.value));
            frame();
            EXPECT_EQ(recorder.presses, (std::vector<Recorder::Press>{{slot, p.logical, true}}));
            EXPECT_TRUE(handler.gamepadButton(slot, p.logical));
            // Released before the next entry, which matters for the hat: going straight from -1 to
            // 1 would report one direction up and the other down in the same frame, and the single
            // press expected above would not match.
            ASSERT_TRUE(evdev->send(pad.node, p.type, p.code, 0));
            frame();
            EXPECT_EQ(recorder.presses, (std::vector<Recorder::Press>{{slot, p.logical, true}, {slot, p.logical, false}}));
            EXPECT_FALSE(handler.gamepadButton(slot, p.logical));
        }
        for (const PhysicalAxis& a : pad.axes) {
            SCOPED_TRACE("axis " + std::to_string(a.code));
            ASSERT_TRUE(evdev->send(pad.node, EV_ABS, a.code, a.value));
            frame();
            EXPECT_FLOAT_EQ(handler.gamepadAxis(slot, a.logical), a.reads);
        }
    }
}

TEST_F(GamePadHandlerTest, ButtonReadsFollowTheTableAndItsGaps)
{
    // 24 buttons make physical 22 a real button of the pad, so it can be held down while the table
    // gives it no logical number.
    backend->plug("xbox", Recorded::pad(654, 24, 8));
    detect();
    press("xbox", 16);
    press("xbox", 22); // physical 22 is the table's "none" entry, not a button
    frame();
    EXPECT_TRUE(handler.gamepadButton(0, Cross));
    EXPECT_FALSE(handler.gamepadButton(0, L2)); // no physical counterpart on this pad
    // Still false with physical 22 held: None is not a button that can be read. The two reads
    // below use a logical number and a slot out of range, and those read as released too.
    EXPECT_FALSE(handler.gamepadButton(0, None));
    EXPECT_FALSE(handler.gamepadButton(0, 40));
    EXPECT_FALSE(handler.gamepadButton(8, Cross));

    // A pad with fewer buttons than the table names reads them as released.
    backend->plug("small", Recorded::pad(654, 4, 2));
    detect();
    // Cross is physical 16 in this table and the pad has just 4 buttons, so the read must stop at
    // the pad's own count.
    EXPECT_FALSE(handler.gamepadButton(1, Cross));
}

TEST_F(GamePadHandlerTest, AxesFollowTheTable)
{
    backend->plug("rumblepad", Recorded::pad(49688, 12, 8));
    backend->plug("xbox", Recorded::pad(654, 11, 8));
    detect();
    // All Rumblepad axes go to full, so one read by mistake beyond Ry would show 1 and not 0. The
    // Xbox axes get a different value each, 0 on axis 4 and 8192 on axis 5, so that mixed-up
    // triggers are noticed.
    for (uint32_t axis = 0; axis < 8; ++axis) {
        backend->value("rumblepad", axis, 32767);
        backend->value("xbox", axis, -32768 + int32_t(axis) * 8192);
    }
    frame();
    ASSERT_EQ(slotOf("rumblepad"), 0u);
    for (unsigned axis : {Lx, Ly, Rx, Ry})
        EXPECT_FLOAT_EQ(handler.gamepadAxis(0, axis), 1.0f) << axis;
    for (unsigned axis = 4; axis <= 42; ++axis)
        EXPECT_EQ(handler.gamepadAxis(0, axis), 0.0f) << axis; // nothing beyond Ry on a Rumblepad

    // Compares with the library's own state, since the handler must pass the axis value on
    // unchanged. AxisL2 and Unknown4 both lead to physical axis 4.
    Gamepad_device* xbox = Gamepad_deviceWithID(backend->idOf("xbox"));
    ASSERT_NE(xbox, nullptr);
    EXPECT_EQ(handler.gamepadAxis(1, AxisL2), xbox->axisStates[4]);
    EXPECT_EQ(handler.gamepadAxis(1, AxisR2), xbox->axisStates[5]);
    EXPECT_EQ(handler.gamepadAxis(1, Unknown4), xbox->axisStates[4]);
    EXPECT_NE(xbox->axisStates[4], xbox->axisStates[5]);
    EXPECT_EQ(handler.gamepadAxis(1, 20), 0.0f); // the pad has only 8 axes
    EXPECT_EQ(handler.gamepadAxis(1, 43), 0.0f);
    EXPECT_EQ(handler.gamepadAxis(9, Lx), 0.0f);
}

TEST_F(GamePadHandlerTest, FreeSlotsReadNothingWhilePadsAreAttached)
{
    backend->plug("pad", Recorded::pad(654, 24, 8));
    detect();
    press("pad", 16);
    backend->value("pad", 0, 32767);
    frame();
    // Slot 0 has to show live input first; otherwise the zeros expected from the other slots would
    // prove nothing.
    ASSERT_TRUE(handler.gamepadButton(0, Cross));
    for (unsigned slot = 1; slot < GamePadHandler::NumSlots; ++slot) {
        EXPECT_FALSE(handler.gamepadConnected(slot)) << slot;
        EXPECT_FALSE(handler.gamepadButton(slot, Cross)) << slot;
        EXPECT_EQ(handler.gamepadAxis(slot, Lx), 0.0f) << slot;
        EXPECT_EQ(handler.gamepadType(slot), 0u) << slot;
    }
}

TEST_F(GamePadHandlerTest, UnplugAndReplugInAnotherOrderKeepsEachPadInItsSlot)
{
    // Each pad is told apart by its product id and the value of its first axis.
    auto plug = [&](const char* pad, uint32_t product, int32_t stick) {
        backend->plug(pad, Recorded::pad(product, 11, 2));
        backend->value(pad, 0, stick);
    };
    auto expectSlot = [&](unsigned slot, uint32_t product, float stick) {
        EXPECT_TRUE(handler.gamepadConnected(slot)) << slot;
        EXPECT_EQ(handler.gamepadType(slot), product) << slot;
        // The tolerance is for the pad resting at 0, which is not quite the middle of -32768 to
        // 32767 and reads about 0.000015.
        EXPECT_NEAR(handler.gamepadAxis(slot, Lx), stick, 1e-4) << slot;
    };

    plug("A", 1001, -32768);
    plug("B", 1002, 32767);
    plug("C", 1003, 0);
    detect();
    ASSERT_EQ(slotOf("A"), 0u);
    ASSERT_EQ(slotOf("B"), 1u);
    ASSERT_EQ(slotOf("C"), 2u);

    // A cycle takes 63 frames, so the detection falls three updates earlier in each one. Twelve
    // cycles move it through the whole interval, and the slots must come out the same wherever it
    // falls.
    for (int cycle = 0; cycle < 12; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Fetched while A is still plugged in, to compare with the id that the listener saw during
        // the removal.
        unsigned idA = backend->idOf("A");
        // A goes first: every pad behind it moves up in the device list.
        backend->unplug("A");
        frame();
        EXPECT_EQ(recorder.unplugged.back(), 0u);
        EXPECT_EQ(recorder.deviceDuringUnplug.back(), idA); // still in its slot while announced
        EXPECT_FALSE(handler.gamepadConnected(0));
        expectSlot(1, 1002, 1.0f);
        expectSlot(2, 1003, 0.0f);

        backend->unplug("B");
        frame();
        EXPECT_EQ(recorder.unplugged.back(), 1u);
        expectSlot(2, 1003, 0.0f);

        // Back in the other order: each takes the first free slot.
        plug("B", 1002, 32767);
        plug("A", 1001, -32768);
        // Both pads are seen by the same detection, which gives out slots in the order of
        // plugging: B takes 0 and A takes 1, while C keeps 2.
        detect();
        EXPECT_EQ(slotOf("B"), 0u);
        EXPECT_EQ(slotOf("A"), 1u);
        expectSlot(0, 1002, 1.0f);
        expectSlot(1, 1001, -1.0f);
        expectSlot(2, 1003, 0.0f);

        // Clear both again so the next cycle starts as the first did.
        backend->unplug("B");
        backend->unplug("A");
        plug("A", 1001, -32768);
        frame();
        plug("B", 1002, 32767);
        detect();
        ASSERT_EQ(slotOf("A"), 0u);
        ASSERT_EQ(slotOf("B"), 1u);
    }
    // Each cycle removes four pads, 48 in all, and the listener unregisters the slot each time.
    // None of the slots may be lost through that.
    EXPECT_EQ(handler.registeredSlots(), GamePadHandler::NumSlots);
}

TEST_F(GamePadHandlerTest, EverySlotSurvivesManyRemovals)
{
    // More removals than there are slots: new pads still get slots.
    for (int i = 0; i < 20; ++i) {
        std::string pad = "pad" + std::to_string(i);
        backend->plug(pad, Recorded::pad(654, 11, 2));
        detect();
        // Slot 0 again for each pad: the slot given back in one round is the first free one in the
        // next.
        EXPECT_EQ(slotOf(pad), 0u) << i;
        backend->unplug(pad);
        frame();
    }
    EXPECT_EQ(recorder.unplugged.size(), 20u);
}

TEST_F(GamePadHandlerTest, HandlerFreesTheSlotWhenTheListenerDoesNot)
{
    recorder.freesSlot = false;
    backend->plug("pad", Recorded::pad(654, 11, 2));
    detect();
    backend->unplug("pad");
    frame();
    EXPECT_EQ(recorder.unplugged, (std::vector<unsigned>{0}));
    // Nobody called unregisterInputID here, so the handler itself must have emptied the slot after
    // the callback returned.
    EXPECT_EQ(handler.deviceOfSlot(0), GamePadHandler::NoDevice);
    backend->plug("again", Recorded::pad(654, 11, 2));
    detect();
    EXPECT_EQ(slotOf("again"), 0u);
}

TEST_F(GamePadHandlerTest, NinePadsLeaveTheNinthWithoutASlotAndOverrunNothing)
{
    for (int i = 0; i < 9; ++i)
        backend->plug("pad" + std::to_string(i), Recorded::sixaxis());
    detect();
    // The library counts all nine pads; the handler counts as added just the eight it could give a
    // slot.
    EXPECT_EQ(handler.gamepadCount(), 9u);
    EXPECT_EQ(handler.devicesAdded(), 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(slotOf("pad" + std::to_string(i)), i);
    EXPECT_EQ(slotOf("pad8"), GamePadHandler::NoSlot);

    // Each of the eight slotted Sixaxis pads reports its motion sensor; the ninth does not.
    recorder.accelerations.clear();
    // Input for the pad without a slot: a new sensor value, and button 14, which is Cross on a
    // Sixaxis. Neither may reach the listener under another pad's slot.
    backend->value("pad8", AccX, 255);
    press("pad8", 14);
    frame();
    EXPECT_TRUE(recorder.presses.empty());
    ASSERT_EQ(recorder.accelerations.size(), 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(recorder.accelerations[i].first, i);
    EXPECT_EQ(handler.accelerometer(8), glm::vec3(0.0f));
    EXPECT_EQ(handler.accelerometer(1000), glm::vec3(0.0f));

    // A freed slot goes to the next pad plugged in.
    backend->unplug("pad3");
    frame();
    EXPECT_EQ(slotOf("pad8"), GamePadHandler::NoSlot);
    backend->plug("pad9", Recorded::sixaxis());
    detect();
    // The one free slot went to the newly plugged pad, although pad8 had been attached longer: a
    // pad that found no slot at its detection is not offered one later.
    EXPECT_EQ(slotOf("pad9"), 3u);
}

TEST_F(GamePadHandlerTest, SixaxisAccelerometerIsTheMeanOfThreeSamples)
{
    backend->plug("six", Recorded::sixaxis());
    detect();
    backend->value("six", AccX, 255);  // 1
    backend->value("six", AccY, 0);    // -1
    backend->value("six", AccXZ, 191); // about 0.5
    // Three frames replace the samples taken during detection, so the mean rests on the new values
    // alone.
    for (int i = 0; i < 3; ++i)
        frame();
    glm::vec3 a = handler.accelerometer(0);
    EXPECT_FLOAT_EQ(a.x, 1.0f);
    EXPECT_FLOAT_EQ(a.y, -1.0f);
    EXPECT_NEAR(a.z, 191.0f / 255.0f * 2.0f - 1.0f, 1e-6);

    backend->value("six", AccX, 0);
    frame();
    // One sample of -1 has replaced one of the three at 1: (1 + 1 - 1) / 3 is 1/3. The listener is
    // given the same mean, not the raw sample.
    EXPECT_NEAR(handler.accelerometer(0).x, 1.0f / 3.0f, 1e-6);
    ASSERT_FALSE(recorder.accelerations.empty());
    EXPECT_EQ(recorder.accelerations.back().first, 0u);
    EXPECT_NEAR(recorder.accelerations.back().second.x, 1.0f / 3.0f, 1e-6);
}

TEST_F(GamePadHandlerTest, RemovalDropsTheQueuedEventsOfThePad)
{
    backend->plug("pad", Recorded::pad(654, 24, 2));
    detect();
    press("pad", 16);
    backend->unplug("pad"); // in the same pump, before the press is dispatched
    frame();
    // The press came first, yet just the removal is reported, so a listener gets no button from a
    // pad that is already gone.
    EXPECT_TRUE(recorder.presses.empty());
    EXPECT_EQ(recorder.unplugged, (std::vector<unsigned>{0}));

    // A pad gone before its detection never reaches a slot.
    backend->plug("brief", Recorded::pad(654, 24, 2));
    frame();
    backend->unplug("brief");
    detect();
    EXPECT_EQ(handler.deviceOfSlot(0), GamePadHandler::NoDevice);
    // The count is still that of the first pad: a removal is announced for a pad that had a slot,
    // not for one that was merely attached.
    EXPECT_EQ(recorder.unplugged.size(), 1u);
}

TEST_F(GamePadHandlerTest, CalibrateOnlyLogs)
{
    if (!logger.started())
        logger.start(true);
    std::string before = KRN::Test::readFile(logger.path());
    handler.calibrate(0);
    // The comparison is exact, so nothing else may write to the log between the two reads.
    EXPECT_EQ(KRN::Test::readFile(logger.path()).substr(before.size()),
              "Calibration not yet implemented for this platform!\n");
}

TEST(GamePadHandlerLifetime, ShutDownHandlerIsNeverCalledBack)
{
    FakeGamepadBackend* backend = FakeGamepadBackend::install();
    // Declared outside the block so that it outlives the handler and can still be checked after
    // the handler is destroyed.
    Recorder recorder;
    {
        auto handler = std::make_unique<GamePadHandler>();
        recorder.handler = handler.get();
        handler->init();
        handler->registerInputID();
        handler->setListener(&recorder);
        handler->check();
        backend->plug("pad", Recorded::pad(654, 24, 2));
        for (int i = 0; i < 30; ++i) {
            handler->pumpDevices();
            handler->update();
        }
        ASSERT_TRUE(handler->gamepadConnected(0));
        // The handler is destroyed right after this, which leaves recorder.handler dangling. A
        // callback still registered with the library would run on a dead object.
        handler->shutdown();
    }
    // The library lives on; the handler's callbacks must be gone with it.
    backend->value("pad", Recorded::ButtonCookie + 16, 1);
    // Together with the press above and the unplug below, this gives the library a button change,
    // a new pad and a removal to report. The library is driven directly, as there is no handler
    // left to do it.
    backend->plug("other", Recorded::pad(654, 24, 2));
    Gamepad_pumpEvents();
    Gamepad_processEvents();
    Gamepad_detectDevices();
    backend->unplug("pad");
    Gamepad_pumpEvents();
    EXPECT_TRUE(recorder.presses.empty());
    EXPECT_TRUE(recorder.unplugged.empty());
    Gamepad_shutdown();
    Gamepad_setBackend(nullptr);
}

} // namespace
