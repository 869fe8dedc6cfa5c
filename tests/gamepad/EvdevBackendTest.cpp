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

TEST(EvdevDescribe, AxesThenButtonsInCodeOrder)
{
    EvdevCapabilities caps = xpadCapabilities();
    caps.absInfo[ABS_RX].value = 1234;
    caps.keyState[BTN_START] = true;
    DeviceDescription d = evdevDescribe(caps);
    EXPECT_EQ(d.name, "Microsoft X-Box 360 pad");
    EXPECT_EQ(d.vendorID, 0x45eu);
    EXPECT_EQ(d.productID, 0x28eu);
    std::vector<uint32_t> cookies;
    for (const Element& e : d.elements)
        cookies.push_back(e.cookie);
    std::vector<uint32_t> expected;
    for (unsigned code : {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y})
        expected.push_back(evdevCookie(EV_ABS, uint16_t(code)));
    for (unsigned code : {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL,
                          BTN_THUMBR})
        expected.push_back(evdevCookie(EV_KEY, uint16_t(code)));
    EXPECT_EQ(cookies, expected);
    EXPECT_EQ(d.elements[3].logicalMin, -32768);
    EXPECT_EQ(d.elements[3].logicalMax, 32767);
    EXPECT_EQ(d.elements[3].value, 1234);
    EXPECT_EQ(d.elements[6].kind, ElementKind::Axis); // the hat is plain axes here
    EXPECT_EQ(d.elements[6].logicalMin, -1);
    EXPECT_EQ(d.elements[8 + 7].kind, ElementKind::Button);
    EXPECT_EQ(d.elements[8 + 7].value, 1);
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

// Device nodes are plain files in a temporary folder; opening one hands the
// backend the read end of a pipe the test writes input events into, and the
// capabilities are recorded ones.
class PipedEvdevBackend : public EvdevBackend {
public:
    using EvdevBackend::EvdevBackend;

    ~PipedEvdevBackend() override
    {
        close();
        for (auto& [path, fd] : writers)
            ::close(fd);
    }

    std::map<std::string, EvdevCapabilities> recorded; // by node name
    std::map<std::string, int> writers;                 // by node name
    std::vector<std::string> opened;

protected:
    int openDevice(const std::string& path) override
    {
        std::string node = path.substr(path.rfind('/') + 1);
        opened.push_back(node);
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            return -1;
        writers[node] = fds[1];
        m_nodeOf[fds[0]] = node;
        return fds[0];
    }

    bool readCapabilities(int fd, EvdevCapabilities& caps) override
    {
        auto it = recorded.find(m_nodeOf[fd]);
        if (it == recorded.end())
            return false;
        caps = it->second;
        return true;
    }

private:
    std::map<int, std::string> m_nodeOf;
};

class EvdevBackendTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = KRN::Test::makeTempDir("evdev");
        backend = std::make_unique<PipedEvdevBackend>(folder);
    }

    void addNode(const std::string& name, const EvdevCapabilities* caps)
    {
        if (caps)
            backend->recorded[name] = *caps;
        KRN::Test::writeFile(folder + "/" + name, "");
    }

    void send(const std::string& node, uint16_t type, uint16_t code, int32_t value, long sec = 0, long usec = 0)
    {
        input_event event{};
        event.input_event_sec = sec;
        event.input_event_usec = usec;
        event.type = type;
        event.code = code;
        event.value = value;
        ASSERT_EQ(write(backend->writers.at(node), &event, sizeof event), ssize_t(sizeof event));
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
    backend->poll();
    EXPECT_EQ(sink.values, (std::vector<RecordingSink::Value>{
                               {100, evdevCookie(EV_KEY, BTN_A), 1, 12.5},
                               {100, evdevCookie(EV_ABS, ABS_HAT0X), -1, 13.0},
                               {100, evdevCookie(EV_KEY, BTN_A), 0, 14.25},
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
    send("event0", EV_SYN, SYN_REPORT, 0, 20, 0);
    backend->poll();
    EXPECT_EQ(sink.values, (std::vector<RecordingSink::Value>{
                               {100, evdevCookie(EV_KEY, BTN_B), 1, 20.0},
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
