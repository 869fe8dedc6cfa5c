/*
 * Exercises the gamepad library from its pure scaling helpers up to device handling and event
 * dispatch. The fixture tests drive a fake backend: a test plugs in a pad or sets an element's
 * value, pumps so that the library takes it in, then reads device state or a log filled by a
 * callback. Axis and attach events take one more call, Gamepad_processEvents or
 * Gamepad_detectDevices, before the log is compared, while a removal arrives during the pump.
 * Backend, device list and global dispatcher are process-wide, so the fixture starts and shuts
 * down the library around its tests. The dispatcher tests build their own EventDispatcher objects
 * instead.
 */
#include "gamepad/Gamepad.h"

#include "common/FakeGamepadBackend.h"
#include "gamepad/EvdevBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Gamepad::ElementKind;

namespace {

// Scaling from the logical range to -1..1, including an empty range.
struct ScaleCase {
    int32_t value, min, max;
    float expected;
};

TEST(GamepadAxis, ScalesTheLogicalRangeToMinusOneToOne)
{
    // The centre of an even-sized range is not exactly zero: 0 lies 32768 steps above -32768 in a
    // span of 65535, and 2 * 32768 / 65535 - 1 leaves 1/65535.
    const ScaleCase cases[] = {
        {-32768, -32768, 32767, -1.0f},
        {32767, -32768, 32767, 1.0f},
        {0, -32768, 32767, 1.0f / 65535.0f},
        {0, 0, 255, -1.0f},
        {255, 0, 255, 1.0f},
        {-1, -1, 1, -1.0f},
        {0, -1, 1, 0.0f},
        {1, -1, 1, 1.0f},
        {7, 7, 7, 0.0f},                          // max equals min
        {0, 0, 0, 0.0f},                          //
        {5, 9, 3, 0.0f},                          // a reversed range
        {INT32_MAX, INT32_MIN, INT32_MAX, 1.0f},  // no overflow in the span
        {INT32_MIN, INT32_MIN, INT32_MAX, -1.0f}, //
    };
    for (const ScaleCase& c : cases) {
        float v = Gamepad_scaleAxis(c.value, c.min, c.max);
        // A plain division would turn 7 in 7..7 into 0/0, so NaN is ruled out by name before the
        // values are compared.
        EXPECT_FALSE(std::isnan(v));
        // The tolerance has to stay below 1/65535, about 1.5e-5, or the third case could not be
        // told from zero.
        EXPECT_NEAR(v, c.expected, 1e-6) << c.value << " in [" << c.min << ", " << c.max << "]";
    }
}

// Hat positions count clockwise from up; y grows downwards.
struct HatCase {
    // The position counted from zero, before the range's minimum is added; -1 and 8 lie just
    // outside the eight directions and must read as centred.
    int32_t value;
    int x, y;
};

TEST(GamepadHat, PositionsBecomeTwoAxes)
{
    // Logical range 1 to 8 (0 is the null state) and 0 to 7 (8 is the null state).
    for (int32_t offset : {1, 0}) {
        // With minimum 1, position 0 is passed as 1 and the outside values become 0 and 9; with
        // minimum 0 they stay -1 and 8.
        SCOPED_TRACE("minimum " + std::to_string(offset));
        const HatCase cases[] = {
            {0, 0, -1}, {1, 1, -1}, {2, 1, 0},  {3, 1, 1},   {4, 0, 1},
            {5, -1, 1}, {6, -1, 0}, {7, -1, -1}, {-1, 0, 0}, {8, 0, 0},
        };
        for (const HatCase& c : cases) {
            // Nine is no valid result, so an output that the function leaves unwritten fails, even
            // where zero is expected.
            int x = 9, y = 9;
            Gamepad_hatToAxes(c.value + offset, offset, 7 + offset, x, y);
            EXPECT_EQ(x, c.x) << "position " << c.value;
            EXPECT_EQ(y, c.y) << "position " << c.value;
        }
    }
}

class GamepadLibraryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake has to be in place before Gamepad_init, which opens the backend that is
        // installed at that moment.
        backend = FakeGamepadBackend::install();
        Gamepad_init();
    }

    void TearDown() override
    {
        // Shutting down closes the backend, so this comes before the backend is taken away.
        Gamepad_shutdown();
        Gamepad_setBackend(nullptr);
    }

    // Goes from the test's own pad name through the backend's id to the library's device. The
    // tests pump first, since the id is given when the pad is matched, and check for null.
    Gamepad_device* device(const std::string& pad) { return Gamepad_deviceWithID(backend->idOf(pad)); }

    FakeGamepadBackend* backend = nullptr;
};

// Collects axis events in order of arrival. The log itself travels as the context pointer, so it
// has to outlive the dispatches made while it is registered.
struct AxisLog {
    static bool record(void* sender, const char*, void* data, void* context)
    {
        auto* event = static_cast<Gamepad_axisEvent*>(data);
        // A pad's own dispatcher names that pad as the sender, so sender and event must agree.
        EXPECT_EQ(sender, event->device);
        static_cast<AxisLog*>(context)->events.push_back({event->axisID, event->value});
        return true;
    }
    std::vector<std::pair<unsigned, float>> events;
};

TEST_F(GamepadLibraryTest, HatIsTwoAxesAfterThePrecedingAxisAndReportsOnlyChanges)
{
    Gamepad::DeviceDescription d = Recorded::pad(654, 2, 2);
    // Axis numbers follow the order of the elements, not their cookies. Placed between the two
    // stick axes, the hat takes numbers 1 and 2 and moves the second stick axis from 1 to 3.
    d.elements.insert(d.elements.begin() + 1, {ElementKind::Hat, Recorded::HatCookie, 1, 8, false, 0});
    backend->plug("pad", d);
    Gamepad_pumpEvents();
    Gamepad_device* pad = device("pad");
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->numAxes, 4u); // stick x, hat x, hat y, stick y
    // The hat was described without a known value, so both of its axes start centred rather than
    // at -1.
    EXPECT_EQ(pad->axisStates[1], 0.0f);
    EXPECT_EQ(pad->axisStates[2], 0.0f);

    AxisLog log;
    pad->eventDispatcher->registerForEvent(GAMEPAD_EVENT_AXIS_MOVED, &AxisLog::record, &log);
    backend->value("pad", Recorded::HatCookie, 1); // up: only y changes
    backend->value("pad", Recorded::HatCookie, 2); // up-right: only x changes
    backend->value("pad", Recorded::HatCookie, 0); // null state: centred, both change
    backend->value("pad", 1, 32767);               // the stick after the hat is axis 3
    // The pump alone is enough for axisStates, as other tests here rely on; the log is read after
    // Gamepad_processEvents has run too.
    Gamepad_pumpEvents();
    Gamepad_processEvents();
    // From (0, 0) the hat goes to (0, -1), then (1, -1), then back to (0, 0). A step that changes
    // both axes reports x before y.
    EXPECT_EQ(log.events, (std::vector<std::pair<unsigned, float>>{
                              {2, -1.0f}, {1, 1.0f}, {1, 0.0f}, {2, 0.0f}, {3, 1.0f}}));
}

TEST_F(GamepadLibraryTest, EvdevHatIsTwoPlainAxes)
{
    // Here the hat arrives as two separate absolute axes with a cookie each, so they scale like
    // any other axis and need no conversion from positions.
    backend->plug("rumblepad", Gamepad::evdevDescribe(Recorded::rumblepad2Capabilities()));
    Gamepad_pumpEvents();
    Gamepad_device* pad = device("rumblepad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->numAxes, 6u);
    EXPECT_EQ(pad->numButtons, 12u);
    // ABS_HAT0X and ABS_HAT0Y follow the four analogue axes, each -1..1.
    backend->value("rumblepad", Gamepad::evdevCookie(EV_ABS, ABS_HAT0X), -1);
    backend->value("rumblepad", Gamepad::evdevCookie(EV_ABS, ABS_HAT0Y), 1);
    Gamepad_pumpEvents();
    EXPECT_EQ(pad->axisStates[4], -1.0f);
    EXPECT_EQ(pad->axisStates[5], 1.0f);
    // No event was sent for this axis: it holds the recorded resting value 128 in 0..255, which
    // scales to 1/255. Using the same function on both sides allows an exact comparison.
    EXPECT_EQ(pad->axisStates[0], Gamepad_scaleAxis(128, 0, 255));
}

TEST_F(GamepadLibraryTest, AxisRangeWidensToValuesBeyondIt)
{
    Gamepad::DeviceDescription d = Recorded::pad(654, 0, 2);
    // The last two fields say that a current value is known and give it: 50 in 0..100 is the
    // middle, hence 0 before an event arrives.
    d.elements[0] = {ElementKind::Axis, 0, 0, 100, true, 50};
    d.elements[1] = {ElementKind::Axis, 1, 7, 7, false, 0}; // a range of one value
    backend->plug("pad", d);
    Gamepad_pumpEvents();
    Gamepad_device* pad = device("pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_FLOAT_EQ(pad->axisStates[0], 0.0f); // the value known when matched
    EXPECT_EQ(pad->axisStates[1], 0.0f);       // not NaN

    // 150 lies above the maximum of 100, so the range becomes 0..150 and the value reads as its
    // upper end instead of 2.0.
    backend->value("pad", 0, 150);
    backend->value("pad", 1, 7);
    Gamepad_pumpEvents();
    EXPECT_FLOAT_EQ(pad->axisStates[0], 1.0f);
    EXPECT_EQ(pad->axisStates[1], 0.0f);
    backend->value("pad", 0, 0);
    // The first value beyond 7..7 gives this axis a real span, so 9 reads as 1 where 7 had to read
    // as 0.
    backend->value("pad", 1, 9); // widened to 7..9
    Gamepad_pumpEvents();
    EXPECT_FLOAT_EQ(pad->axisStates[0], -1.0f);
    EXPECT_FLOAT_EQ(pad->axisStates[1], 1.0f);
}

TEST_F(GamepadLibraryTest, DevicesAreFoundByIdAndIdsAreNeverReused)
{
    backend->plug("a", Recorded::pad(1, 1, 1));
    backend->plug("b", Recorded::pad(2, 1, 1));
    backend->plug("c", Recorded::pad(3, 1, 1));
    Gamepad_pumpEvents();
    // Read after the pump, because the ids are handed out while the pads are matched, in the order
    // they were plugged in.
    unsigned idA = backend->idOf("a"), idB = backend->idOf("b"), idC = backend->idOf("c");
    EXPECT_EQ(idB, idA + 1);
    EXPECT_EQ(idC, idB + 1);
    EXPECT_EQ(Gamepad_numDevices(), 3u);

    backend->unplug("a");
    Gamepad_pumpEvents();
    EXPECT_EQ(Gamepad_deviceWithID(idA), nullptr);
    // After the removal c has moved from position 2 to position 1, yet its id still finds it; an
    // id is therefore the handle to keep, not a position.
    EXPECT_EQ(Gamepad_deviceWithID(idC)->productID, 3u);
    EXPECT_EQ(Gamepad_deviceAtIndex(0)->productID, 2u); // positions close the gap
    EXPECT_EQ(Gamepad_deviceAtIndex(2), nullptr);
    // The largest unsigned value would wrap to 0 if a bounds check added one to it.
    EXPECT_EQ(Gamepad_deviceAtIndex(0xffffffffu), nullptr);

    backend->plug("a", Recorded::pad(1, 1, 1));
    Gamepad_pumpEvents();
    // The same pad comes back under a new id, so an id kept from before the unplugging cannot
    // point to a later device.
    EXPECT_EQ(backend->idOf("a"), idC + 1);
}

TEST_F(GamepadLibraryTest, DeviceWithoutVendorAndProductIsIgnored)
{
    // The last argument is the vendor. A pad is dropped when vendor and product are both 0; a
    // vendor alone is enough to be accepted.
    backend->plug("anonymous", Recorded::pad(0, 2, 2, 0));
    backend->plug("vendorOnly", Recorded::pad(0, 2, 2, 0x45e));
    Gamepad_pumpEvents();
    EXPECT_EQ(backend->idOf("anonymous"), Gamepad::NoDevice);
    EXPECT_NE(backend->idOf("vendorOnly"), Gamepad::NoDevice);
    EXPECT_EQ(Gamepad_numDevices(), 1u);
    EXPECT_EQ(device("vendorOnly")->description, "Recorded pad 0");
}

// Logs device events, whose data is the device itself. The id is copied during the call because a
// removed device can no longer be looked up afterwards.
struct EventLog {
    static bool record(void*, const char* name, void* data, void* context)
    {
        static_cast<EventLog*>(context)->names.push_back(name);
        static_cast<EventLog*>(context)->devices.push_back(static_cast<Gamepad_device*>(data)->deviceID);
        return true;
    }
    std::vector<std::string> names;
    std::vector<unsigned> devices;
};

TEST_F(GamepadLibraryTest, AttachIsQueuedUntilDetectionAndRemovalIsDispatchedAtOnce)
{
    EventLog log;
    Gamepad_eventDispatcher()->registerForEvent(GAMEPAD_EVENT_DEVICE_ATTACHED, &EventLog::record, &log);
    Gamepad_eventDispatcher()->registerForEvent(GAMEPAD_EVENT_DEVICE_REMOVED, &EventLog::record, &log);
    Gamepad::DeviceDescription unnamed = Recorded::pad(5, 1, 1);
    unnamed.name.clear();
    backend->plug("a", unnamed);
    backend->plug("b", Recorded::pad(6, 1, 1));
    Gamepad_pumpEvents();
    // The pads can already be found and used at this point; just the announcement is held back.
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(device("a")->description, "[Unknown]");
    Gamepad_detectDevices();
    EXPECT_EQ(log.names, (std::vector<std::string>{GAMEPAD_EVENT_DEVICE_ATTACHED, GAMEPAD_EVENT_DEVICE_ATTACHED}));
    EXPECT_EQ(log.devices, (std::vector<unsigned>{backend->idOf("a"), backend->idOf("b")}));
    Gamepad_detectDevices();
    EXPECT_EQ(log.names.size(), 2u); // the queue was emptied

    // Taken while the pad is still plugged in, for comparison with the id that the removal event
    // carries.
    unsigned idA = backend->idOf("a");
    backend->unplug("a");
    Gamepad_pumpEvents();
    EXPECT_EQ(log.names.back(), GAMEPAD_EVENT_DEVICE_REMOVED);
    EXPECT_EQ(log.devices.back(), idA);
}

TEST_F(GamepadLibraryTest, ShutdownDisposesEverythingAndInitStartsAgain)
{
    backend->plug("a", Recorded::pad(1, 1, 1));
    Gamepad_pumpEvents();
    EventDispatcher* before = Gamepad_eventDispatcher();
    // The null context makes this a trap: the attach event of "a" is still pending, and delivering
    // it to this callback would write through null.
    before->registerForEvent(GAMEPAD_EVENT_DEVICE_ATTACHED, &EventLog::record, nullptr);
    Gamepad_shutdown();
    EXPECT_FALSE(Gamepad_initialised());
    EXPECT_FALSE(backend->opened());
    EXPECT_EQ(Gamepad_numDevices(), 0u);
    EXPECT_EQ(Gamepad_eventDispatcher()->size(), 0u); // a fresh dispatcher
    Gamepad_detectDevices();                          // nothing left to dispatch

    Gamepad_init();
    EXPECT_TRUE(backend->opened());
    backend->plug("b", Recorded::pad(2, 1, 1));
    Gamepad_pumpEvents();
    EXPECT_EQ(Gamepad_numDevices(), 1u);
}

// Callbacks that count their calls through the context. Their return value matters: dispatchEvent
// gives true when a callback returned true, and false when none did or none was registered.
struct Counter {
    static bool count(void*, const char*, void*, void* context)
    {
        ++static_cast<Counter*>(context)->calls;
        return false;
    }
    static bool handled(void*, const char*, void*, void* context)
    {
        ++static_cast<Counter*>(context)->calls;
        return true;
    }
    // Unregisters `count` and registers `handled` while the dispatch runs.
    static bool meddle(void* sender, const char* name, void*, void* context)
    {
        auto* self = static_cast<Counter*>(context);
        // Unregistering goes by name and function; the context is not part of the match.
        self->dispatcher->unregisterForEvent(name, &Counter::count);
        self->dispatcher->registerForEvent(name, &Counter::handled, self);
        (void)sender;
        return false;
    }
    int calls = 0;
    EventDispatcher* dispatcher = nullptr;
};

TEST(GamepadEventDispatcher, DispatchesByNameOverASnapshot)
{
    int owner = 0;
    EventDispatcher dispatcher(&owner);
    Counter counter;
    counter.dispatcher = &dispatcher;
    dispatcher.registerForEvent("E", &Counter::meddle, &counter);
    dispatcher.registerForEvent("E", &Counter::count, &counter);
    dispatcher.registerForEvent("Other", &Counter::handled, &counter);

    std::string sameText = "E"; // names are compared by content
    EXPECT_FALSE(dispatcher.dispatchEvent(sameText.c_str(), nullptr));
    EXPECT_EQ(counter.calls, 1); // `count` ran although unregistered meanwhile; `handled` did not

    counter.calls = 0;
    // The list now holds `meddle` and one `handled`. `meddle` adds a second `handled` during this
    // dispatch, which again has to wait, so the count is 1 and not 2.
    EXPECT_TRUE(dispatcher.dispatchEvent("E", nullptr)); // now `handled` is registered
    EXPECT_EQ(counter.calls, 1);
    EXPECT_FALSE(dispatcher.dispatchEvent("Missing", nullptr));
}

TEST(GamepadEventDispatcher, UnregisterRemovesTheFirstMatchOnly)
{
    EventDispatcher dispatcher(nullptr);
    Counter counter;
    // Registering the same callback twice is allowed and keeps two entries, so each unregistration
    // has to be matched to one registration.
    dispatcher.registerForEvent("E", &Counter::count, &counter);
    dispatcher.registerForEvent("E", &Counter::count, &counter);
    dispatcher.unregisterForEvent("E", &Counter::count);
    dispatcher.dispatchEvent("E", nullptr);
    EXPECT_EQ(counter.calls, 1);
    // An unknown name leaves the entry under "E" in place.
    dispatcher.unregisterForEvent("F", &Counter::count);
    EXPECT_EQ(dispatcher.size(), 1u);
    dispatcher.dispose();
    EXPECT_EQ(dispatcher.size(), 0u);
}

} // namespace
