/*
 * Plays gamepads without hardware, at two levels. FakeGamepadBackend queues plugs, unplugs and
 * values, and poll passes them in order to the sink given to open. PipedEvdevBackend works lower
 * down: each opened node is a pipe, into which send writes kernel input events. The Recorded
 * functions supply the device descriptions for the first and the evdev capabilities for the
 * second.
 */
#include "common/FakeGamepadBackend.h"

#include "common/TestSupport.h"
#include "gamepad/Gamepad.h"

#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <unistd.h>

bool FakeGamepadBackend::open(Gamepad::BackendSink& sink)
{
    // The sink is borrowed and must stay alive until close.
    m_sink = &sink;
    return true;
}

void FakeGamepadBackend::poll()
{
    std::vector<Action> actions;
    // Taking the queue out first lets a sink callback queue more actions without disturbing this
    // loop; those wait for the next poll.
    actions.swap(m_pending);
    for (const Action& action : actions) {
        // Checked before each action, because a callback may close the backend; the rest of the
        // batch is then dropped.
        if (!m_sink)
            return;
        switch (action.kind) {
        case Action::Plug:
            m_ids[action.pad] = m_sink->deviceMatched(action.description);
            break;
        case Action::Unplug: {
            // The id is read before the entry goes, and the entry goes before the sink is told, so
            // the pad already counts as unplugged during the callback.
            unsigned id = idOf(action.pad);
            m_ids.erase(action.pad);
            if (id != Gamepad::NoDevice)
                m_sink->deviceRemoved(id);
            break;
        }
        case Action::Value:
            // The id is looked up now, not when the value was queued, so a plug and a value for
            // the same pad can share one poll. Values for a pad without an id are dropped.
            if (idOf(action.pad) != Gamepad::NoDevice)
                m_sink->valueAvailable(idOf(action.pad), action.cookie, action.value, action.time);
            break;
        }
    }
}

// Queued actions are lost too: a backend opened again starts with no pads.
void FakeGamepadBackend::close()
{
    m_sink = nullptr;
    m_ids.clear();
    m_pending.clear();
}

void FakeGamepadBackend::plug(const std::string& pad, const Gamepad::DeviceDescription& description)
{
    m_pending.push_back({Action::Plug, pad, description});
}

void FakeGamepadBackend::unplug(const std::string& pad) { m_pending.push_back({Action::Unplug, pad, {}}); }

void FakeGamepadBackend::value(const std::string& pad, uint32_t cookie, int32_t value, double time)
{
    m_pending.push_back({Action::Value, pad, {}, cookie, value, time});
}

FakeGamepadBackend* FakeGamepadBackend::install()
{
    // The running gamepad system is shut down before its backend is exchanged.
    Gamepad_shutdown();
    auto fake = std::make_unique<FakeGamepadBackend>();
    // Taken before the move, which leaves `fake` empty. The caller gets a pointer to use, not to
    // delete.
    FakeGamepadBackend* backend = fake.get();
    Gamepad_setBackend(std::move(fake));
    return backend;
}

unsigned FakeGamepadBackend::idOf(const std::string& pad) const
{
    // A find instead of operator[], so that asking about an unknown pad adds no entry.
    auto it = m_ids.find(pad);
    return it == m_ids.end() ? Gamepad::NoDevice : it->second;
}

namespace Recorded {

using Gamepad::ElementKind;

namespace {

// Axis cookies count from 0 and button cookies from ButtonCookie, so `axes` must not exceed
// ButtonCookie or two elements would share a cookie.
Gamepad::DeviceDescription padWith(std::string name, uint32_t vendorID, uint32_t productID, unsigned buttons,
                                   unsigned axes, int32_t min, int32_t max, bool atRest)
{
    Gamepad::DeviceDescription d;
    d.name = std::move(name);
    d.vendorID = vendorID;
    d.productID = productID;
    for (unsigned a = 0; a < axes; ++a)
        d.elements.push_back({ElementKind::Axis, a, min, max, atRest, 0});
    for (unsigned b = 0; b < buttons; ++b)
        d.elements.push_back({ElementKind::Button, ButtonCookie + b, 0, 1, false, 0});
    return d;
}

} // namespace

Gamepad::DeviceDescription pad(uint32_t productID, unsigned buttons, unsigned axes, uint32_t vendorID)
{
    return padWith("Recorded pad " + std::to_string(productID), vendorID, productID, buttons, axes, -32768, 32767,
                   true);
}

Gamepad::DeviceDescription sixaxis()
{
    // The same vendor and product as in sixaxisCapabilities, but with 48 axes instead of 6.
    return padWith("PLAYSTATION(R)3 Controller", 0x54c, 616, 17, 48, 0, 255, false);
}

Gamepad::EvdevCapabilities xpadCapabilities()
{
    Gamepad::EvdevCapabilities caps;
    caps.name = "Microsoft X-Box 360 pad";
    caps.vendor = 0x45e;
    caps.product = 0x28e;
    for (unsigned code : {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL,
                          BTN_THUMBR})
        caps.keys[code] = true;
    for (unsigned code : {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y})
        caps.axes[code] = true;
    // The fields are value, minimum, maximum, fuzz, flat and resolution: these sticks rest at 0,
    // with fuzz 16 and a flat zone of 128.
    for (unsigned code : {ABS_X, ABS_Y, ABS_RX, ABS_RY})
        caps.absInfo[code] = {0, -32768, 32767, 16, 128, 0};
    caps.absInfo[ABS_Z] = caps.absInfo[ABS_RZ] = {0, 0, 255, 0, 0, 0};
    caps.absInfo[ABS_HAT0X] = caps.absInfo[ABS_HAT0Y] = {0, -1, 1, 0, 0, 0};
    return caps;
}

namespace {

// Marks each axis as present and gives it its range in one step. All the codes get the same
// resting value, so exceptions must be set after the call.
void addAxes(Gamepad::EvdevCapabilities& caps, std::initializer_list<unsigned> codes, input_absinfo info)
{
    for (unsigned code : codes) {
        caps.axes[code] = true;
        caps.absInfo[code] = info;
    }
}

} // namespace

Gamepad::EvdevCapabilities sixaxisCapabilities()
{
    Gamepad::EvdevCapabilities caps;
    caps.name = "Sony PLAYSTATION(R)3 Controller";
    caps.vendor = 0x54c;
    caps.product = 616;
    // The D-pad is four keys here, so there are no hat axes.
    for (unsigned code : {BTN_SELECT, BTN_THUMBL, BTN_THUMBR, BTN_START, BTN_DPAD_UP, BTN_DPAD_RIGHT, BTN_DPAD_DOWN,
                          BTN_DPAD_LEFT, BTN_TL2, BTN_TR2, BTN_TL, BTN_TR, BTN_NORTH, BTN_EAST, BTN_SOUTH, BTN_WEST,
                          BTN_MODE})
        caps.keys[code] = true;
    addAxes(caps, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}, {128, 0, 255, 0, 0, 0});
    // The triggers rest at 0, not at the sticks' middle of 128. Before addAxes this would be
    // overwritten.
    caps.absInfo[ABS_Z].value = caps.absInfo[ABS_RZ].value = 0;
    return caps;
}

Gamepad::EvdevCapabilities dualShock4Capabilities()
{
    Gamepad::EvdevCapabilities caps;
    caps.name = "Sony Computer Entertainment Wireless Controller";
    caps.vendor = 0x54c;
    caps.product = 1476;
    for (unsigned code : {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_TL2, BTN_TR2, BTN_SELECT,
                          BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR})
        caps.keys[code] = true;
    addAxes(caps, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}, {128, 0, 255, 0, 0, 0});
    caps.absInfo[ABS_Z].value = caps.absInfo[ABS_RZ].value = 0;
    // Unlike the Sixaxis, this pad reports its D-pad as a hat: two axes from -1 to 1.
    addAxes(caps, {ABS_HAT0X, ABS_HAT0Y}, {0, -1, 1, 0, 0, 0});
    return caps;
}

Gamepad::EvdevCapabilities rumblepad2Capabilities()
{
    Gamepad::EvdevCapabilities caps;
    caps.name = "Logitech Logitech RumblePad 2 USB";
    caps.vendor = 0x46d;
    caps.product = 49688;
    // The codes are contiguous, which gives 12 buttons.
    for (unsigned code = BTN_TRIGGER; code <= BTN_BASE6; ++code)
        caps.keys[code] = true;
    // Z and RZ keep the resting value 128 here, as a second stick does; on the two Sony pads they
    // are triggers.
    addAxes(caps, {ABS_X, ABS_Y, ABS_Z, ABS_RZ}, {128, 0, 255, 0, 15, 0});
    addAxes(caps, {ABS_HAT0X, ABS_HAT0Y}, {0, -1, 1, 0, 0, 0});
    return caps;
}

} // namespace Recorded

PipedEvdevBackend::~PipedEvdevBackend()
{
    close();
    // These are the pipes' write ends. The :: is needed because the member close hides the system
    // call.
    for (auto& [path, fd] : writers)
        ::close(fd);
}

void PipedEvdevBackend::addNode(const std::string& name, const Gamepad::EvdevCapabilities* caps)
{
    // Recorded before the file appears, so the capabilities are there once the node can be found.
    // With null caps the file exists but readCapabilities fails for it.
    if (caps)
        recorded[name] = *caps;
    KRN::Test::writeFile(folder() + "/" + name, "");
}

bool PipedEvdevBackend::send(const std::string& node, uint16_t type, uint16_t code, int32_t value, long sec,
                             long usec)
{
    // Only a node that was opened has a pipe to write to.
    auto it = writers.find(node);
    if (it == writers.end())
        return false;
    input_event event{};
    event.input_event_sec = sec;
    event.input_event_usec = usec;
    event.type = type;
    event.code = code;
    event.value = value;
    // The pipe does not block, so a full one makes this false. An event is far smaller than
    // PIPE_BUF, so it is written whole or not at all.
    return write(it->second, &event, sizeof event) == ssize_t(sizeof event);
}

int PipedEvdevBackend::openDevice(const std::string& path)
{
    std::string node = path.substr(path.rfind('/') + 1);
    // Noted before the pipe is made, so failed attempts are listed too.
    opened.push_back(node);
    int fds[2];
    // Both ends are non-blocking: reading an empty pipe returns at once with an error instead of
    // hanging the test.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    writers[node] = fds[1];
    m_nodeOf[fds[0]] = node;
    return fds[0];
}

bool PipedEvdevBackend::readCapabilities(int fd, Gamepad::EvdevCapabilities& caps)
{
    // Goes from descriptor to node name to record; on failure `caps` is left untouched.
    auto it = recorded.find(m_nodeOf[fd]);
    if (it == recorded.end())
        return false;
    caps = it->second;
    return true;
}
