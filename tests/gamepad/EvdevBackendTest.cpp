#include "gamepad/EvdevBackend.h"

#include "common/FakeGamepadBackend.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Gamepad;

namespace {

using Recorded::xpadCapabilities;

EvdevCapabilities keyboardCapabilities()
{
    EvdevCapabilities caps;
    caps.name = "AT Translated Set 2 keyboard";
    caps.vendor = 1;
    caps.product = 1;
    for (unsigned code = KEY_ESC; code <= KEY_KPDOT; ++code)
        caps.keys[code] = true;
    return caps;
}

EvdevCapabilities mouseCapabilities()
{
    EvdevCapabilities caps;
    caps.vendor = 0x46d;
    caps.product = 0xc52b;
    for (unsigned code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
        caps.keys[code] = true;
    return caps;
}

TEST(EvdevDescribe, OnlyJoysticksAndPadsMatch)
{
    EXPECT_TRUE(evdevIsGamepad(xpadCapabilities()));
    EXPECT_FALSE(evdevIsGamepad(keyboardCapabilities()));
    EXPECT_FALSE(evdevIsGamepad(mouseCapabilities()));
    EvdevCapabilities stick;
    stick.keys[BTN_TRIGGER] = true;
    EXPECT_TRUE(evdevIsGamepad(stick));
}

// A generic HID pad numbers its buttons as the pad does: axes, then buttons,
// each in code order, the hat as two plain axes.
TEST(EvdevDescribe, GenericPadsKeepCodeOrder)
{
    EvdevCapabilities caps = Recorded::rumblepad2Capabilities();
    caps.absInfo[ABS_RZ].value = 200;
    caps.keyState[BTN_BASE4] = true;
    DeviceDescription d = evdevDescribe(caps);
    EXPECT_EQ(d.name, "Logitech Logitech RumblePad 2 USB");
    EXPECT_EQ(d.vendorID, 0x46du);
    EXPECT_EQ(d.productID, 49688u);
    std::vector<uint32_t> cookies;
    for (const Element& e : d.elements)
        cookies.push_back(e.cookie);
    std::vector<uint32_t> expected;
    for (unsigned code : {ABS_X, ABS_Y, ABS_Z, ABS_RZ, ABS_HAT0X, ABS_HAT0Y})
        expected.push_back(evdevCookie(EV_ABS, uint16_t(code)));
    for (unsigned code = BTN_TRIGGER; code <= BTN_BASE6; ++code)
        expected.push_back(evdevCookie(EV_KEY, uint16_t(code)));
    EXPECT_EQ(cookies, expected);
    EXPECT_EQ(d.elements[3].logicalMin, 0);
    EXPECT_EQ(d.elements[3].logicalMax, 255);
    EXPECT_EQ(d.elements[3].value, 200);
    EXPECT_EQ(d.elements[4].kind, ElementKind::Axis);
    EXPECT_EQ(d.elements[4].logicalMin, -1);
    EXPECT_EQ(d.elements[6 + 9].kind, ElementKind::Button);
    EXPECT_EQ(d.elements[6 + 9].value, 1);
}

// Pads of the kernel's gamepad convention are laid out for the table of their
// product: each logical button and axis at the place the table reads it.
TEST(EvdevDescribe, ConventionPadsAreLaidOutForTheirProductsTable)
{
    const uint16_t gap = EvdevLayout::Gap;
    // Xbox 360 (the table of every product not known): the d-pad from the hat
    // at 5 to 8, Start 9, Back 10, L3 11, R3 12, LB 13, RB 14, Guide 15, A 16,
    // B 17, X (left) 18, Y (top) 19; the triggers are axes 4 and 5.
    EvdevLayout xpad = evdevLayout(Recorded::xpadCapabilities());
    EXPECT_TRUE(xpad.hatButtons);
    EXPECT_EQ(xpad.buttons, (std::vector<uint16_t>{gap, gap, gap, gap, gap, BTN_DPAD_UP, BTN_DPAD_DOWN, BTN_DPAD_LEFT,
                                                   BTN_DPAD_RIGHT, BTN_START, BTN_SELECT, BTN_THUMBL, BTN_THUMBR,
                                                   BTN_TL, BTN_TR, BTN_MODE, BTN_A, BTN_B, BTN_X, BTN_Y}));
    EXPECT_EQ(xpad.axes, (std::vector<uint16_t>{ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_Z, ABS_RZ}));

    // Sixaxis: the table is the identity; the face buttons go by their place,
    // the analogue L2 and R2 are axes 14 and 15.
    EvdevLayout sixaxis = evdevLayout(Recorded::sixaxisCapabilities());
    EXPECT_FALSE(sixaxis.hatButtons);
    EXPECT_EQ(sixaxis.buttons,
              (std::vector<uint16_t>{BTN_SELECT, BTN_THUMBL, BTN_THUMBR, BTN_START, BTN_DPAD_UP, BTN_DPAD_RIGHT,
                                     BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_TL2, BTN_TR2, BTN_TL, BTN_TR, BTN_NORTH,
                                     BTN_EAST, BTN_SOUTH, BTN_WEST, BTN_MODE}));
    EXPECT_EQ(sixaxis.axes, (std::vector<uint16_t>{ABS_X, ABS_Y, ABS_RX, ABS_RY, gap, gap, gap, gap, gap, gap, gap,
                                                   gap, gap, gap, ABS_Z, ABS_RZ}));

    // DualShock 4 (the Rumblepad 2 table): no d-pad buttons there, so the hat
    // stays two axes after the sticks, with the triggers that have no place.
    EvdevLayout ds4 = evdevLayout(Recorded::dualShock4Capabilities());
    EXPECT_FALSE(ds4.hatButtons);
    EXPECT_EQ(ds4.buttons, (std::vector<uint16_t>{BTN_WEST, BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_TL, BTN_TR, BTN_TL2,
                                                  BTN_TR2, BTN_SELECT, BTN_START, BTN_THUMBL, BTN_THUMBR, BTN_MODE}));
    EXPECT_EQ(ds4.axes, (std::vector<uint16_t>{ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_Z, ABS_RZ, ABS_HAT0X, ABS_HAT0Y}));

    // Gaps are elements no event reaches; the d-pad buttons start from the hat.
    EvdevCapabilities held = Recorded::xpadCapabilities();
    held.absInfo[ABS_HAT0Y].value = -1;
    DeviceDescription d = evdevDescribe(held);
    ASSERT_EQ(d.elements.size(), 26u);
    EXPECT_EQ(d.elements[6].cookie, evdevCookie(EvdevGapType, 0));
    EXPECT_EQ(d.elements[6].kind, ElementKind::Button);
    EXPECT_EQ(d.elements[6 + 5].cookie, evdevCookie(EV_KEY, BTN_DPAD_UP));
    EXPECT_EQ(d.elements[6 + 5].value, 1);
    EXPECT_EQ(d.elements[6 + 6].value, 0);
}

// What the backend reported, in order.
struct RecordingSink : BackendSink {
    struct Value {
        unsigned id;
        uint32_t cookie;
        int32_t value;
        double time;
        bool operator==(const Value&) const = default;
    };

    unsigned deviceMatched(const DeviceDescription& d) override
    {
        matched.push_back(d);
        return nextID++;
    }
    void deviceRemoved(unsigned id) override { removed.push_back(id); }
    void valueAvailable(unsigned id, uint32_t cookie, int32_t value, double time) override
    {
        values.push_back({id, cookie, value, time});
    }

    unsigned nextID = 100;
    std::vector<DeviceDescription> matched;
    std::vector<unsigned> removed;
    std::vector<Value> values;
};

class EvdevBackendTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = KRN::Test::makeTempDir("evdev");
        backend = std::make_unique<PipedEvdevBackend>(folder);
    }

    void addNode(const std::string& name, const EvdevCapabilities* caps) { backend->addNode(name, caps); }

    void send(const std::string& node, uint16_t type, uint16_t code, int32_t value, long sec = 0, long usec = 0)
    {
        ASSERT_TRUE(backend->send(node, type, code, value, sec, usec));
    }

    std::string folder;
    std::unique_ptr<PipedEvdevBackend> backend;
    RecordingSink sink;
};

TEST_F(EvdevBackendTest, MatchesThePadsPresentOnTheFirstPoll)
{
    EvdevCapabilities pad = xpadCapabilities(), keyboard = keyboardCapabilities();
    addNode("event3", &pad);
    addNode("event1", &keyboard);
    addNode("event2", nullptr);   // not an input device
    addNode("mouse0", nullptr);   // not an event node
    addNode("event4x", nullptr);  //
    ASSERT_TRUE(backend->open(sink));
    EXPECT_TRUE(sink.matched.empty());
    backend->poll();
    ASSERT_EQ(sink.matched.size(), 1u);
    EXPECT_EQ(sink.matched[0].name, "Microsoft X-Box 360 pad");
    EXPECT_EQ(backend->opened, (std::vector<std::string>{"event1", "event2", "event3"}));
    EXPECT_EQ(backend->openDeviceCount(), 1u);
    backend->poll(); // no rescan without a change
    EXPECT_EQ(sink.matched.size(), 1u);
}

TEST_F(EvdevBackendTest, EventsBecomeElementValuesWithTimestamps)
{
    EvdevCapabilities pad = xpadCapabilities();
    addNode("event0", &pad);
    backend->open(sink);
    backend->poll();
    send("event0", EV_KEY, BTN_A, 1, 12, 500000);
    send("event0", EV_KEY, BTN_A, 2, 12, 600000); // key repeat: not a change
    send("event0", EV_ABS, ABS_HAT0X, -1, 13, 0);
    send("event0", EV_REL, REL_X, 5, 13, 0);      // not an element
    send("event0", EV_ABS, ABS_THROTTLE, 9, 13, 0); // not on this device
    send("event0", EV_SYN, SYN_REPORT, 0, 13, 0);
    send("event0", EV_KEY, BTN_A, 0, 14, 250000);
    send("event0", EV_ABS, ABS_HAT0X, 1, 15, 0);
    send("event0", EV_ABS, ABS_RX, 300, 16, 0);
    backend->poll();
    // This pad's hat is its d-pad buttons: left, then left up and right down.
    EXPECT_EQ(sink.values, (std::vector<RecordingSink::Value>{
                               {100, evdevCookie(EV_KEY, BTN_A), 1, 12.5},
                               {100, evdevCookie(EV_KEY, BTN_DPAD_LEFT), 1, 13.0},
                               {100, evdevCookie(EV_KEY, BTN_A), 0, 14.25},
                               {100, evdevCookie(EV_KEY, BTN_DPAD_LEFT), 0, 15.0},
                               {100, evdevCookie(EV_KEY, BTN_DPAD_RIGHT), 1, 15.0},
                               {100, evdevCookie(EV_ABS, ABS_RX), 300, 16.0},
                           }));
}

TEST_F(EvdevBackendTest, DroppedEventsAreResynchronisedFromTheDeviceState)
{
    EvdevCapabilities pad = xpadCapabilities();
    addNode("event0", &pad);
    backend->open(sink);
    backend->poll();
    send("event0", EV_ABS, ABS_X, 1000);
    backend->poll();
    sink.values.clear();

    // The kernel's buffer overflowed: events up to the next report are lost,
    // and the device's state says what changed meanwhile.
    send("event0", EV_SYN, SYN_DROPPED, 0);
    send("event0", EV_ABS, ABS_Y, 5);
    backend->recorded["event0"].absInfo[ABS_X].value = 1000; // unchanged since reported
    backend->recorded["event0"].absInfo[ABS_Y].value = 77;
    backend->recorded["event0"].keyState[BTN_B] = true;
    backend->recorded["event0"].absInfo[ABS_HAT0Y].value = 1; // the d-pad's down button
    send("event0", EV_SYN, SYN_REPORT, 0, 20, 0);
    backend->poll();
    EXPECT_EQ(sink.values, (std::vector<RecordingSink::Value>{
                               {100, evdevCookie(EV_KEY, BTN_B), 1, 20.0},
                               {100, evdevCookie(EV_KEY, BTN_DPAD_DOWN), 1, 20.0},
                               {100, evdevCookie(EV_ABS, ABS_Y), 77, 20.0},
                           }));
}

TEST_F(EvdevBackendTest, NewNodesAreFoundAndVanishedDevicesRemoved)
{
    EvdevCapabilities pad = xpadCapabilities();
    addNode("event0", &pad);
    backend->open(sink);
    backend->poll();
    ASSERT_EQ(sink.matched.size(), 1u);

    addNode("event7", &pad);
    // Found through the folder watch at once, or by the periodic rescan.
    for (int i = 0; i < 300 && sink.matched.size() < 2; ++i) {
        backend->poll();
        if (sink.matched.size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(sink.matched.size(), 2u);
    EXPECT_EQ(backend->openDeviceCount(), 2u);

    // The first pad goes: its stream ends.
    ::close(backend->writers.at("event0"));
    backend->writers.erase("event0");
    backend->poll();
    EXPECT_EQ(sink.removed, (std::vector<unsigned>{100}));
    EXPECT_EQ(backend->openDeviceCount(), 1u);
    send("event7", EV_KEY, BTN_X, 1);
    backend->poll();
    ASSERT_EQ(sink.values.size(), 1u);
    EXPECT_EQ(sink.values[0].id, 101u);

    backend->close();
    EXPECT_EQ(backend->openDeviceCount(), 0u);
    backend->poll(); // closed: reports nothing
    EXPECT_EQ(sink.values.size(), 1u);
}

TEST(EvdevBackendReal, FilesThatAreNotDevicesAndMissingFoldersAreSkipped)
{
    std::string folder = KRN::Test::makeTempDir("evdev-real");
    KRN::Test::writeFile(folder + "/event0", "not a device");
    RecordingSink sink;
    EvdevBackend backend(folder);
    backend.open(sink);
    backend.poll();
    EXPECT_TRUE(sink.matched.empty());
    EXPECT_EQ(backend.openDeviceCount(), 0u);

    EvdevBackend missing(folder + "/absent");
    missing.open(sink);
    missing.poll();
    EXPECT_TRUE(sink.matched.empty());
}

} // namespace
